# Makes the page's qor.js the same from every build of the same commit.
# Emscripten's file packager writes into it the absolute path of qor.data (as
# the package's name, an identifier only) and a random package id; the name
# becomes "qor.data" and the id a UUID-shaped digest of qor.data itself.
#   -DJS=.../qor.js -DDATA=.../qor.data
file(READ ${JS} js)
file(SHA256 ${DATA} digest)
string(REGEX REPLACE "^(........)(....)(....)(....)(............).*$" "\\1-\\2-\\3-\\4-\\5"
       uuid ${digest})
string(REPLACE "\"${DATA}\"" "\"qor.data\"" js "${js}")
string(REPLACE "\"datafile_${DATA}\"" "\"datafile_qor.data\"" js "${js}")
string(REGEX REPLACE "\"package_uuid\":\"[0-9a-f-]+\"" "\"package_uuid\":\"${uuid}\"" js "${js}")
file(WRITE ${JS} "${js}")
