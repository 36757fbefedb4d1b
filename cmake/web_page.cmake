# Writes the page's own files into OUT beside what the build made (qor.js,
# qor.wasm, qor.data.gz): index.html, page.js, viewer.js, manifest.webmanifest,
# README.txt and the icons the manifest names (qor-icon.png and, from the same
# folder, qor-icon-192.png, qor-icon-512.png, qor-icon-maskable.png) as they
# are, and sw.js with @CACHE_NAME@ replaced by "qor-VERSION-DIGEST" (DIGEST:
# 16 hex digits of the SHA-256 over every file the worker keeps) and
# @FILE_LIST@ by their names, a JSON list.
#   -DSOURCE=src/platform/web -DOUT=... -DICON=.../qor-icon.png -DVERSION=1.0.0
foreach(name index.html page.js viewer.js manifest.webmanifest README.txt)
  configure_file(${SOURCE}/${name} ${OUT}/${name} COPYONLY)
endforeach()
get_filename_component(icon_dir ${ICON} DIRECTORY)
set(icons qor-icon.png qor-icon-192.png qor-icon-512.png qor-icon-maskable.png)
foreach(name ${icons})
  configure_file(${icon_dir}/${name} ${OUT}/${name} COPYONLY)
endforeach()

set(kept index.html page.js viewer.js qor.js qor.wasm qor.data.gz manifest.webmanifest ${icons})
set(digests "")
set(files "")
foreach(name ${kept})
  file(SHA256 ${OUT}/${name} digest)
  string(APPEND digests "${digest} ${name}\n")
  list(APPEND files "\"${name}\"")
endforeach()
string(SHA256 all "${digests}")
string(SUBSTRING ${all} 0 16 all)
set(CACHE_NAME "qor-${VERSION}-${all}")
list(JOIN files ", " FILE_LIST)
set(FILE_LIST "[${FILE_LIST}]")
configure_file(${SOURCE}/sw.js ${OUT}/sw.js @ONLY)
