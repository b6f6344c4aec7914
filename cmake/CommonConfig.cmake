# One interface target that carries the language level, warnings and sanitizer flags for every target.
add_library(tolvane_common INTERFACE)
target_compile_features(tolvane_common INTERFACE cxx_std_20)
target_include_directories(tolvane_common INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(tolvane_common INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
if(TOLVANE_WERROR)
  target_compile_options(tolvane_common INTERFACE -Werror)
endif()
target_compile_definitions(tolvane_common INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT QT_NO_KEYWORDS _FILE_OFFSET_BITS=64)
if(TOLVANE_SANITIZE)
  target_compile_options(tolvane_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(tolvane_common INTERFACE -fsanitize=address,undefined)
endif()
