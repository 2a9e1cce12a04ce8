# Builds the staged sample installation from the manifest written at
# configure time. Everything is copied with fixed permissions so that the
# library loader's ownership and mode checks hold whatever the umask.
include(${MANIFEST})
# -DSTAGE_TO=<folder> stages the same installation elsewhere (the start-up
# benchmark stages one of its own).
if(DEFINED STAGE_TO)
  set(STAGE_DIR "${STAGE_TO}")
endif()

set(shared "${STAGE_DIR}/common/Velta Shared")
foreach(dir
    "${STAGE_DIR}/bin"
    "${shared}/Bibliotheken" "${shared}/Daten" "${shared}/Bilder" "${shared}/Dokumente"
    "${shared}/Changelog" "${shared}/Logs" "${shared}/DownloadTemp"
    "${STAGE_DIR}/programdata/Velta Shared/Update")
  file(MAKE_DIRECTORY "${dir}")
endforeach()

set(exec_perms OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(file_perms OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

foreach(lib IN LISTS STAGE_LIBS)
  file(COPY "${lib}" DESTINATION "${shared}/Bibliotheken" FILE_PERMISSIONS ${exec_perms})
endforeach()
foreach(prog IN LISTS STAGE_PROGRAMS)
  file(COPY "${prog}" DESTINATION "${STAGE_DIR}/bin" FILE_PERMISSIONS ${exec_perms})
endforeach()
foreach(entry IN LISTS STAGE_FILES)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 src)
  list(GET parts 1 dest)
  file(COPY "${src}" DESTINATION "${STAGE_DIR}/${dest}" FILE_PERMISSIONS ${file_perms})
endforeach()

# The machine key store says where the installation is ("InstallDir" under
# "Software\Velta"), as an installer would: the update service finds its
# install folder and the self-updater through it. Other values of an existing
# store are kept.
set(store "${STAGE_DIR}/registry/machine.json")
set(install_dir "${STAGE_DIR}/bin/")
string(REPLACE "\\" "\\\\" install_json "${install_dir}")
string(REPLACE "\"" "\\\"" install_json "${install_json}")
set(value_json "{\"name\":\"InstallDir\",\"type\":\"string\",\"data\":\"${install_json}\"}")
set(json "")
if(EXISTS "${store}")
  file(READ "${store}" json)
  string(JSON format ERROR_VARIABLE err GET "${json}" format)
  if(err OR NOT format STREQUAL "velta-keystore-1")
    message(WARNING "The key store ${store} is not readable; it is written anew")
    set(json "")
  endif()
endif()
if(json STREQUAL "")
  set(json "{\"format\":\"velta-keystore-1\",\"keys\":[]}")
endif()
string(JSON key_count LENGTH "${json}" keys)
set(key_index -1)
if(key_count GREATER 0)
  math(EXPR last "${key_count} - 1")
  foreach(i RANGE ${last})
    string(JSON path GET "${json}" keys ${i} path)
    string(TOLOWER "${path}" path)
    if(path STREQUAL "software\\velta")
      set(key_index ${i})
    endif()
  endforeach()
endif()
if(key_index EQUAL -1)
  string(JSON json SET "${json}" keys ${key_count}
         "{\"path\":\"Software\\\\Velta\",\"values\":[${value_json}]}")
else()
  string(JSON value_count ERROR_VARIABLE err LENGTH "${json}" keys ${key_index} values)
  if(err)
    string(JSON json SET "${json}" keys ${key_index} values "[${value_json}]")
  else()
    set(value_index ${value_count})
    if(value_count GREATER 0)
      math(EXPR last "${value_count} - 1")
      foreach(i RANGE ${last})
        string(JSON name GET "${json}" keys ${key_index} values ${i} name)
        string(TOLOWER "${name}" name)
        if(name STREQUAL "installdir")
          set(value_index ${i})
        endif()
      endforeach()
    endif()
    string(JSON json SET "${json}" keys ${key_index} values ${value_index} "${value_json}")
  endif()
endif()
file(MAKE_DIRECTORY "${STAGE_DIR}/registry")
file(WRITE "${store}" "${json}")
