# Settings that every target of the project shares.

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Kind of build" FORCE)
endif()

# VIGRA and uBLAS do not compile as C++20.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 99)
set(CMAKE_C_STANDARD_REQUIRED ON)
set(CMAKE_C_EXTENSIONS OFF)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Stored templates depend on every rounding: no fused multiply-add, no x87 excess precision, and never fast-math.
# Dropping errno and floating-point traps changes no value; it lets loops with a square root or a choice vectorise.
add_compile_options(-ffp-contract=off -fno-math-errno -fno-trapping-math)
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86.*|AMD64)$")
    # A 32-bit host promises only four bytes of stack alignment.
    add_compile_options(-msse2 -mfpmath=sse -mstackrealign)
endif()

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow)

# Error messages name their source file relative to the project.
add_compile_options("-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")

if(VELNOR_SANITIZERS)
    add_compile_options(-fsanitize=${VELNOR_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${VELNOR_SANITIZERS})
    # Also catch an index that is wrong, yet lands in allocated memory.
    add_compile_definitions(_GLIBCXX_ASSERTIONS VIGRA_CHECK_BOUNDS)
endif()

# velnor_add_module(<name> SOURCES <file>... [USES <target>...])
# One folder of the library, as the static library Velnor<name>. USES names all that it may call.
function(velnor_add_module name)
    cmake_parse_arguments(PARSE_ARGV 1 module "" "" "SOURCES;USES")
    add_library(Velnor${name} STATIC ${module_SOURCES})
    target_include_directories(Velnor${name} PUBLIC "${PROJECT_SOURCE_DIR}/Library")
    target_link_libraries(Velnor${name} PUBLIC ${module_USES})
    if(VELNOR_FUZZ)
        target_compile_options(Velnor${name} PRIVATE -fsanitize=fuzzer-no-link)
        # Tracing comparisons finds the magic numbers of a file format; in loops over pixels it only costs time.
        if(NOT name MATCHES "IO$")
            target_compile_options(Velnor${name} PRIVATE -fno-sanitize-coverage=trace-cmp)
        endif()
    endif()
endfunction()
