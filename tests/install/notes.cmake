# What the installation checks share.

# Fails if a relative link of the installed note names a file that is not installed beside it.
function(check_links_resolve note)
  file(READ ${note} text)
  string(REGEX MATCHALL "\\]\\([^)]+\\)" links "${text}")
  get_filename_component(folder ${note} DIRECTORY)
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^\\]\\(([^ #)]*).*$" "\\1" target "${link}")
    if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
      continue()
    endif()
    if(NOT EXISTS ${folder}/${target})
      message(FATAL_ERROR "${note} links to ${target}, which is not installed")
    endif()
  endforeach()
endfunction()
