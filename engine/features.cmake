# Picture features of camera sources: sticker files are deciphered through the cipher
# library's stand-in, bodies found through the body detection library's stand-in.
foreach(dir vexacrypto humandetect)
  if(NOT TARGET ${dir})
    # A build of a subset of folders without platform/ still gets the library.
    add_subdirectory(${CMAKE_SOURCE_DIR}/platform/${dir} ${CMAKE_BINARY_DIR}/engine/${dir})
  endif()
endforeach()
target_link_libraries(mediaforge PRIVATE vexacrypto humandetect)
# The key the two-dimensional sticker files are enciphered with: a setting of the build (and
# LUMISCOPE_STICKER_KEY at run time), not part of the source.
set(LUMI_STICKER_KEY "Lm5t1ckrKey2026x" CACHE STRING "Key of the enciphered sticker effect files (16 characters)")
string(LENGTH "${LUMI_STICKER_KEY}" LUMI_STICKER_KEY_LENGTH)
if(NOT LUMI_STICKER_KEY_LENGTH EQUAL 16)
  message(FATAL_ERROR "LUMI_STICKER_KEY must have 16 characters")
endif()
target_compile_definitions(mediaforge PRIVATE LUMI_STICKER_KEY="${LUMI_STICKER_KEY}")
