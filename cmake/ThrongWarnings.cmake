# Warning flags shared by every target of the project.
function(throng_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(THRONG_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
