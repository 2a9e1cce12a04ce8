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
