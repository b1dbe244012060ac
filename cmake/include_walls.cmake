# Run by the build (cmake -DROOT=<checkout> -P include_walls.cmake): fails when a source includes a
# file by a path that leaves its own folder ("../"). The compiler finds such a file beside the one
# that includes it, past the include folders that keep each room to the rooms below it.
file(GLOB_RECURSE sources "${ROOT}/src/*.h" "${ROOT}/src/*.cpp" "${ROOT}/tests/*.h" "${ROOT}/tests/*.cpp"
     "${ROOT}/tests/*.c" "${ROOT}/tools/*.h" "${ROOT}/tools/*.cpp" "${ROOT}/demo/*.cpp" "${ROOT}/bench/*.cpp")
set(breaches "")
foreach(source ${sources})
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.[/\\\\]")
  foreach(line ${includes})
    file(RELATIVE_PATH name "${ROOT}" "${source}")
    string(APPEND breaches "\n  ${name}: ${line}")
  endforeach()
endforeach()
if(breaches)
  message(FATAL_ERROR "Includes that leave their folder by a relative path; name the file from src/ instead:${breaches}")
endif()
