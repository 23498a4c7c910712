# Shared compile settings: every target of the project links sonavert_options.
add_library(sonavert_options INTERFACE)
target_compile_options(sonavert_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
target_compile_definitions(sonavert_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_URL_CAST_FROM_STRING)
# Includes name a header by its path from the project root ("engine/pipeline/pipeline.h"), so a layer crossing
# shows in review.
target_include_directories(sonavert_options INTERFACE ${PROJECT_SOURCE_DIR})

if(SONAVERT_SANITIZE)
    target_compile_options(sonavert_options INTERFACE
        -fsanitize=${SONAVERT_SANITIZE} -fno-omit-frame-pointer -g)
    target_link_options(sonavert_options INTERFACE -fsanitize=${SONAVERT_SANITIZE})
    if(SONAVERT_SANITIZE MATCHES "undefined")
        target_compile_options(sonavert_options INTERFACE -fno-sanitize-recover=undefined)
    endif()
endif()

# Coverage instrumentation for libFuzzer in every library; only the fuzz targets link its driver.
if(SONAVERT_FUZZ)
    target_compile_options(sonavert_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
