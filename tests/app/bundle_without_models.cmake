# A bundle whose resources are the build's without the segmentation models:
#   cmake -DRESOURCES=<build Resources> -DBUNDLE=<bundle> -DPROGRAM=<test program> -P bundle_without_models.cmake
file(MAKE_DIRECTORY ${BUNDLE}/bin ${BUNDLE}/Resources)
file(GLOB entries RELATIVE ${RESOURCES} ${RESOURCES}/*)
foreach(entry IN LISTS entries)
  if(NOT entry STREQUAL "models")
    file(CREATE_LINK ${RESOURCES}/${entry} ${BUNDLE}/Resources/${entry} SYMBOLIC)
  endif()
endforeach()
file(REMOVE ${BUNDLE}/Resources/models)
get_filename_component(program_name ${PROGRAM} NAME)
file(COPY_FILE ${PROGRAM} ${BUNDLE}/bin/${program_name} ONLY_IF_DIFFERENT)
