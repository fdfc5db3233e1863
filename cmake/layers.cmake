# The folders in layers, bottom first. A folder's libraries link, and its files include, only what lies
# in its own layer or below; a folder's ui/ counts in the folder's layer. tests/ and bench/ lie outside.
set(MEKANOR_LAYERS
  "common crypto"
  "platform products"
  "state"
  "tables widgets"
  "settings mbus updater editors compiler descriptions advance"
  "shell"
  "apps tools")

# The layer of a folder given relative to the source folder (settings/ui, tools/projgen), by its top
# folder; -1 for one that lies in no layer.
function(mekanor_layer_of folder out)
  string(REGEX REPLACE "/.*" "" top "${folder}")
  set(result -1)
  set(index 0)
  foreach(layer IN LISTS MEKANOR_LAYERS)
    string(REPLACE " " ";" members "${layer}")
    if(top IN_LIST members)
      set(result ${index})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Stops the configuration when a target of a layered folder links one of ours from a higher layer (or
# from a folder in no layer), naming both targets and their folders. Each link is checked where it is
# made, so no chain of links climbs either.
function(mekanor_check_layer_links)
  set(faults "")
  get_property(todo DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  while(todo)
    list(POP_FRONT todo dir)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    if(folder MATCHES "^(tests|bench)(/|$)")
      continue()
    endif()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND todo ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    mekanor_layer_of(${folder} layer)
    if(targets AND layer EQUAL -1)
      list(APPEND faults "${folder}/ lies in no layer of cmake/layers.cmake")
      continue()
    endif()
    foreach(target IN LISTS targets)
      get_target_property(linked ${target} LINK_LIBRARIES)
      get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
      foreach(lib IN LISTS linked interface)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
        if(NOT TARGET "${lib}")
          continue()
        endif()
        get_target_property(imported ${lib} IMPORTED)
        if(imported)
          continue()
        endif()
        get_target_property(aliased ${lib} ALIASED_TARGET)
        if(aliased)
          set(lib ${aliased})
        endif()
        get_target_property(libdir ${lib} SOURCE_DIR)
        file(RELATIVE_PATH libfolder ${PROJECT_SOURCE_DIR} ${libdir})
        mekanor_layer_of(${libfolder} liblayer)
        if(liblayer EQUAL -1)
          list(APPEND faults "${target} (${folder}/, layer ${layer}) links ${lib} (${libfolder}/, in no layer)")
        elseif(liblayer GREATER layer)
          list(APPEND faults "${target} (${folder}/, layer ${layer}) links ${lib} (${libfolder}/, layer ${liblayer})")
        endif()
      endforeach()
    endforeach()
  endwhile()
  if(faults)
    list(REMOVE_DUPLICATES faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "A library links a higher layer (cmake/layers.cmake):\n  ${text}")
  endif()
endfunction()
