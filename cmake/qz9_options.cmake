# One place for the language level and warnings of every target.
function(qz9_set_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -pedantic)
  # GCC 12 reports false overlaps and bounds inside libstdc++'s string and vector code at -O2/-O3.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
  if(QZ9_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
