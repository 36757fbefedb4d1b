# Writes OUT (a C++ header) with the project's version and the commit the
# tree was built from; run at every build (cmake -P), it rewrites the file
# only when its text changes, so an unchanged commit rebuilds nothing.
#   -DSOURCE_DIR=... -DOUT=... -DVERSION=1.2.3
execute_process(COMMAND git -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed ERROR_QUIET)
execute_process(COMMAND git -C ${SOURCE_DIR} show -s --format=%cs HEAD
                OUTPUT_VARIABLE commit_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(failed OR commit STREQUAL "")
  set(commit "unknown")
  set(commit_date "")
else()
  execute_process(COMMAND git -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                  OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT changes STREQUAL "")
    string(APPEND commit "-modified")
  endif()
endif()
set(text "// Generated at build time from the project's version and its git commit.
#pragma once
#define QOR_VERSION \"${VERSION}\"
#define QOR_COMMIT \"${commit}\"
#define QOR_COMMIT_DATE \"${commit_date}\"
")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
