# Only the headers of VIGRA and Boost are used; neither library is linked.
find_path(VIGRA_INCLUDE_DIR vigra/basicimage.hxx REQUIRED)
add_library(Vigra::headers INTERFACE IMPORTED)
target_include_directories(Vigra::headers INTERFACE "${VIGRA_INCLUDE_DIR}")

find_path(BOOST_INCLUDE_DIR boost/numeric/ublas/matrix.hpp REQUIRED)
add_library(VelnorBoost::headers INTERFACE IMPORTED)
target_include_directories(VelnorBoost::headers INTERFACE "${BOOST_INCLUDE_DIR}")
# The debug checks of uBLAS throw for ill-conditioned matrices; all kinds of build must behave alike.
target_compile_definitions(VelnorBoost::headers INTERFACE BOOST_UBLAS_NDEBUG BOOST_ALLOW_DEPRECATED_HEADERS)

find_package(OpenMP REQUIRED COMPONENTS CXX)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

# The CMake package that Debian ships with OpenJPEG asks for its command-line tools too.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OpenJPEG REQUIRED IMPORTED_TARGET libopenjp2>=2.5)
if(WIN32)
    # The codecs are linked into the DLL.
    target_compile_definitions(PkgConfig::OpenJPEG INTERFACE OPJ_STATIC)
endif()
