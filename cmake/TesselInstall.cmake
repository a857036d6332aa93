# Install tree for the SDK's other native libraries:
#   include/                 every public header and the umbrella tessel_base.h
#   lib/libtessel_base.so, lib/libtessel_qorv.so
#   lib/cmake/tessel/        package config exporting tessel::base, tessel::qorv
#   lib/pkgconfig/tessel_base.pc
# and, for Android, jniLibs/ and a Prefab package (TesselAndroidPackage.cmake).
# Paths are relative to the install prefix; no build-tree path is written.
include(CMakePackageConfigHelpers)

set(TESSEL_INSTALL_LIBDIR "lib")
set(TESSEL_INSTALL_CMAKEDIR "${TESSEL_INSTALL_LIBDIR}/cmake/tessel")

install(DIRECTORY "${PROJECT_SOURCE_DIR}/engine/dev/inc/" DESTINATION include
        FILES_MATCHING PATTERN "*.h")

set(_tessel_install_targets tessel_base)
if(TARGET tessel_qorv)
  list(APPEND _tessel_install_targets tessel_qorv)
endif()
install(TARGETS ${_tessel_install_targets} EXPORT tesselTargets
        LIBRARY DESTINATION "${TESSEL_INSTALL_LIBDIR}"
        ARCHIVE DESTINATION "${TESSEL_INSTALL_LIBDIR}"
        RUNTIME DESTINATION bin)
install(EXPORT tesselTargets NAMESPACE tessel:: DESTINATION "${TESSEL_INSTALL_CMAKEDIR}")

configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/tesselConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/tesselConfig.cmake"
  INSTALL_DESTINATION "${TESSEL_INSTALL_CMAKEDIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/tesselConfigVersion.cmake"
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/tesselConfig.cmake"
              "${PROJECT_BINARY_DIR}/tesselConfigVersion.cmake"
        DESTINATION "${TESSEL_INSTALL_CMAKEDIR}")

configure_file("${CMAKE_CURRENT_LIST_DIR}/tessel_base.pc.in"
               "${PROJECT_BINARY_DIR}/tessel_base.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/tessel_base.pc"
        DESTINATION "${TESSEL_INSTALL_LIBDIR}/pkgconfig")

include("${CMAKE_CURRENT_LIST_DIR}/TesselAndroidPackage.cmake")
