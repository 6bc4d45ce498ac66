# The product's libraries and the libraries of the project each may link: the same edges as
# scripts/check-includes checks between their folders. A link against any other library of
# the project stops the configuration.
set(sonbrix_allowed_links
  "sonbrix_platform:"
  "sonbrix_native:sonbrix_platform"
  "sonbrix_foundation:sonbrix_platform"
  "sonbrix_audio:sonbrix_platform,sonbrix_foundation"
  "sonbrix_comm:sonbrix_platform"
  "sonbrix_app:sonbrix_platform,sonbrix_foundation,sonbrix_audio,sonbrix_comm"
  "sonbrix_skin_format:sonbrix_platform,sonbrix_foundation"
  "sonbrix_skin_gfx:sonbrix_platform,sonbrix_foundation"
  "sonbrix_skin_compiler:sonbrix_platform,sonbrix_foundation,sonbrix_skin_format,sonbrix_skin_gfx"
  "sonbrix_skin:sonbrix_platform,sonbrix_native,sonbrix_foundation,sonbrix_skin_format,sonbrix_skin_gfx"
  "sonbrix_screens:sonbrix_platform,sonbrix_native,sonbrix_foundation,sonbrix_audio,sonbrix_comm,sonbrix_app,sonbrix_skin,sonbrix_skin_format,sonbrix_skin_gfx"
  "sonbrix_todayplugin_core:sonbrix_platform,sonbrix_native,sonbrix_foundation,sonbrix_comm,sonbrix_skin,sonbrix_skin_format,sonbrix_skin_gfx")

function(sonbrix_check_library_edges)
  set(product_libraries "")
  foreach(rule IN LISTS sonbrix_allowed_links)
    string(REGEX REPLACE ":.*" "" library "${rule}")
    list(APPEND product_libraries ${library})
  endforeach()
  foreach(rule IN LISTS sonbrix_allowed_links)
    string(REGEX REPLACE ":.*" "" library "${rule}")
    string(REGEX REPLACE "^[^:]*:" "" allowed "${rule}")
    string(REPLACE "," ";" allowed "${allowed}")
    get_target_property(direct ${library} LINK_LIBRARIES)
    get_target_property(interface ${library} INTERFACE_LINK_LIBRARIES)
    foreach(linked IN LISTS direct interface)
      if(linked IN_LIST product_libraries AND NOT linked IN_LIST allowed AND NOT linked STREQUAL library)
        message(FATAL_ERROR "${library} links ${linked}, which is not below it (allowed: ${allowed})")
      endif()
    endforeach()
  endforeach()
endfunction()
