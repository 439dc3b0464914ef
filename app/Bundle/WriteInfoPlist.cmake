# Writes an installed build's Contents/Info.plist. The stamp is a digest of the application's
# executable, so reinstalling the same build keeps its record and any rebuilt one gets a new one.
# Usage: cmake -DEXECUTABLE=<file> -DSOURCE_DIR=<dir> -DVERSION=<x.y.z> -DOUTPUT=<file> -P WriteInfoPlist.cmake
file(SHA256 "${EXECUTABLE}" digest)
string(SUBSTRING "${digest}" 0 16 stamp)

set(hash_entry "")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM)
    execute_process(COMMAND "${GIT_PROGRAM}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE git_result ERROR_QUIET)
    if(git_result EQUAL 0 AND commit MATCHES "^[0-9a-f]+$")
        set(hash_entry "\n\t<key>KelvraBuildHash</key>\n\t<string>${commit}</string>")
    endif()
endif()

get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
# Written beside the target and renamed over it, so a running copy never reads half a file.
file(WRITE "${OUTPUT}.tmp" "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">
<plist version=\"1.0\">
<dict>
\t<key>CFBundleShortVersionString</key>
\t<string>${VERSION}</string>
\t<key>CFBundleVersion</key>
\t<string>${stamp}</string>${hash_entry}
</dict>
</plist>
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
message(STATUS "Installing: ${OUTPUT} (build ${stamp})")
