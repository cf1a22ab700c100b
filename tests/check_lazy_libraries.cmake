# Fails when the command-line program links a library it loads only when
# first needed (FFmpeg, PortAudio with JACK behind it, libsecret), or the
# desktop's D-Bus, which only the window program's players speak: linked, it
# would be mapped into every recorder on a server, needed or not.
execute_process(COMMAND ldd ${CLI} OUTPUT_VARIABLE libs RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ldd failed on ${CLI}")
endif()
string(REGEX MATCHALL "(libav[a-z]+|libswresample|libportaudio|libjack|libsecret|libQt6DBus)[^ ]*" linked "${libs}")
if(linked)
  list(REMOVE_DUPLICATES linked)
  list(JOIN linked " " linked)
  message(FATAL_ERROR "${CLI} links what it should load when first needed: ${linked}")
endif()
message(STATUS "${CLI} links none of the libraries it loads when needed")
