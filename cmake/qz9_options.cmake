# One place for the language level and warnings of every target.
function(qz9_set_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -pedantic)
  if(QZ9_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
