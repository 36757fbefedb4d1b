// The page's controls around the player, handed to the demo through
// page.control() (page.js): a seek bar over the foot of the picture with the
// chapters marked, shown while the pointer moves or after a touch, that
// scrubs while dragged; the moment in the address (#t=63.5,
// #chapter=parade) and "copy link to this moment"; a hidden tab pauses the
// demo and showing it again resumes; the Media Session shows the title and
// the chapter and takes the play/pause, seek and track keys of the system
// and of headsets.
'use strict';

function qorViewer(page) {
  const $ = (id) => document.getElementById(id);
  const KEY = 1, SEEK = 2, PAUSE = 3;
  const BACK = 1, FORWARD = 2, PREVIOUS_CHAPTER = 3, NEXT_CHAPTER = 4;
  const TITLE = 'QOR 1.0';
  const bar = $('seekbar'), track = $('track'), played = $('played'), marks = $('marks');
  let now = null, chapterList = [], dragging = false, pausedByHiding = false;
  let sessionChapter = -1, sessionPaused = null, sessionAt = 0;

  const clock = (ms) => {
    const s = Math.floor(ms / 1000);
    return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
  };

  function warn(hash) {
    console.warn('qor: the address\'s ' + hash + ' is not a moment of the demo (#t=63.5 or ' +
                 '#chapter=parade); starting from the beginning');
    return null;
  }

  // The fragment as a --start word, read strictly: seconds with up to three
  // decimals, or a chapter's name (letters, digits, spaces, ':') or number.
  function momentOf(hash) {
    if (hash === '' || hash === '#') return null;
    const m = /^#(t|chapter)=([A-Za-z0-9.%:]{1,64})$/.exec(hash);
    if (!m) return warn(hash);
    if (m[1] === 't') {
      if (!/^\d{1,5}(\.\d{1,3})?$/.test(m[2])) return warn(hash);
      // A whole number alone would be read as a chapter's number.
      return m[2].includes('.') ? m[2] : m[2] + '.0';
    }
    let name = '';
    try {
      name = decodeURIComponent(m[2]);
    } catch (error) {
      return warn(hash);
    }
    return /^[A-Za-z0-9 :]{1,40}$/.test(name) ? name : warn(hash);
  }

  // A moment typed into the address while the demo plays: its time in ms.
  function momentMs(word) {
    if (word === null) return -1;
    if (/^\d+\.\d+$/.test(word)) return Math.round(Number(word) * 1000);
    const want = word.toLowerCase();
    const n = /^\d+$/.test(word) ? Number(word) : 0;
    const chapter = (n >= 1 && chapterList[n - 1]) ||
                    chapterList.find((c) => c.name.toLowerCase() === want) ||
                    chapterList.find((c) => c.name.toLowerCase().startsWith(want));
    return chapter ? chapter.ms : -1;
  }

  function seekTo(ms) {
    page.control(SEEK, ms);
    if (now) drawBar(ms);
  }

  function drawBar(ms) {
    const length = now.lengthMs || 1;
    played.style.width = (100 * Math.min(ms, length) / length) + '%';
    $('time').textContent = clock(ms) + ' / ' + clock(length);
  }

  function msAt(clientX) {
    const r = track.getBoundingClientRect();
    const f = Math.min(1, Math.max(0, (clientX - r.left) / r.width));
    return Math.round(f * (now ? now.lengthMs : 0));
  }

  track.addEventListener('pointerdown', (event) => {
    if (!now) return;
    dragging = true;
    bar.classList.add('dragging');
    track.setPointerCapture(event.pointerId);
    seekTo(msAt(event.clientX));
  });
  track.addEventListener('pointermove', (event) => {
    if (dragging) seekTo(msAt(event.clientX));
  });
  for (const type of ['pointerup', 'pointercancel']) {
    track.addEventListener(type, () => {
      dragging = false;
      bar.classList.remove('dragging');
    });
  }

  $('copy-link').addEventListener('click', () => {
    if (!now) return;
    const seconds = (now.ms / 1000).toFixed(3).replace(/0+$/, '').replace(/\.$/, '.0');
    history.replaceState(null, '', '#t=' + seconds);
    const said = (text) => { $('copy-link').textContent = text; };
    const done = () => setTimeout(() => said('Copy link to this moment'), 2000);
    if (navigator.clipboard) {
      navigator.clipboard.writeText(location.href)
          .then(() => said('Link copied'), () => said('Link in the address bar'))
          .then(done);
    } else {
      said('Link in the address bar');
      done();
    }
  });

  window.addEventListener('hashchange', () => {
    const ms = momentMs(momentOf(location.hash));
    if (ms >= 0) seekTo(ms);
  });

  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') {
      if (now && !now.paused && page.state === 'playing') {
        pausedByHiding = true;
        page.control(PAUSE, 1);
      }
    } else if (pausedByHiding) {
      pausedByHiding = false;
      page.control(PAUSE, 0);
    }
  });

  const session = navigator.mediaSession;
  const mediaActions = {
    play: () => page.control(PAUSE, 0),
    pause: () => page.control(PAUSE, 1),
    seekbackward: () => page.control(KEY, BACK),
    seekforward: () => page.control(KEY, FORWARD),
    previoustrack: () => page.control(KEY, PREVIOUS_CHAPTER),
    nexttrack: () => page.control(KEY, NEXT_CHAPTER),
    seekto: (details) => seekTo(Math.max(0, Math.round(details.seekTime * 1000))),
    stop: () => page.close(),
  };
  if (session) {
    for (const [action, handler] of Object.entries(mediaActions)) {
      try {
        session.setActionHandler(action, handler);
      } catch (error) {
        // An action this browser does not know.
      }
    }
  }

  function updateSession() {
    if (!session || !now) return;
    if (now.chapter !== sessionChapter && chapterList[now.chapter]) {
      sessionChapter = now.chapter;
      session.metadata = new MediaMetadata(
          {title: TITLE, artist: chapterList[now.chapter].name, album: TITLE});
    }
    const at = performance.now();
    if (now.paused === sessionPaused && at - sessionAt < 1000) return;
    sessionPaused = now.paused;
    sessionAt = at;
    session.playbackState = now.paused ? 'paused' : 'playing';
    if (now.lengthMs > 0 && session.setPositionState) {
      session.setPositionState({
        duration: now.lengthMs / 1000,
        position: Math.min(now.ms, now.lengthMs) / 1000,
        playbackRate: 1,
      });
    }
  }

  return {
    momentOf,
    mediaActions,
    position(position) {
      now = position;
      if (!dragging) drawBar(now.ms);
      updateSession();
    },
    chapters(list) {
      chapterList = list;
      marks.textContent = '';
      const length = now ? now.lengthMs : 0;
      for (const c of list) {
        const mark = document.createElement('span');
        mark.className = 'mark';
        mark.title = c.name;
        mark.style.left = (length > 0 ? 100 * c.ms / length : 0) + '%';
        marks.appendChild(mark);
      }
      bar.hidden = false;
    },
  };
}
