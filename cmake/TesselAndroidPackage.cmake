# What an Android build hands on, beside the CMake package:
#   jniLibs/<abi>/libtessel_base.so, libtessel_qorv.so
#       for an app's src/main/jniLibs (System.loadLibrary finds them there);
#   prefab/prefab.json
#   prefab/modules/<module>/module.json
#   prefab/modules/<module>/include/
#   prefab/modules/<module>/libs/android.<abi>/{abi.json, lib<module>.so}
#       a Prefab package (schema version 2) for native consumers built by
#       the Android Gradle plugin, one module per library.
# An Android build installs this with everything else. The host and x86
# builds lay out the same tree as the install component "android", excluded
# from a plain install (cmake --install BUILD --component android), with
# TESSEL_PACKAGE_ABI standing in for the ABI, so that the layout and its JSON
# are tested without an NDK.

if(ANDROID)
  set(TESSEL_PACKAGE_ABI "${ANDROID_ABI}")
  if(DEFINED ANDROID_PLATFORM_LEVEL)
    set(TESSEL_PACKAGE_API "${ANDROID_PLATFORM_LEVEL}")
  else()
    set(TESSEL_PACKAGE_API "${CMAKE_SYSTEM_VERSION}")
  endif()
  # The NDK's major version: CMake's own Android support reports it, the
  # NDK's legacy toolchain file only the revision text.
  if(CMAKE_ANDROID_NDK_VERSION)
    string(REGEX MATCH "^[0-9]+" TESSEL_PACKAGE_NDK "${CMAKE_ANDROID_NDK_VERSION}")
  elseif(ANDROID_NDK_REVISION)
    string(REGEX MATCH "^[0-9]+" TESSEL_PACKAGE_NDK "${ANDROID_NDK_REVISION}")
  elseif(ANDROID_NDK_MAJOR)
    set(TESSEL_PACKAGE_NDK "${ANDROID_NDK_MAJOR}")
  else()
    message(FATAL_ERROR "cannot tell the NDK version for the Prefab package (abi.json)")
  endif()
  set(_tessel_package_optional "")
else()
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(_abi "x86")
  else()
    set(_abi "x86_64")
  endif()
  set(TESSEL_PACKAGE_ABI "${_abi}" CACHE STRING
      "Android ABI the host build stands in for in the 'android' install component")
  set(TESSEL_PACKAGE_API "21" CACHE STRING "API level written to abi.json of the stand-in package")
  set(TESSEL_PACKAGE_NDK "25" CACHE STRING "NDK major version written to abi.json of the stand-in package")
  set(_tessel_package_optional EXCLUDE_FROM_ALL)
endif()

set(_prefab "prefab")
set(_prefab_build "${PROJECT_BINARY_DIR}/prefab")

# Package metadata: the version in Prefab's dotted-number form.
file(CONFIGURE OUTPUT "${_prefab_build}/prefab.json" CONTENT [[
{
  "schema_version": 2,
  "name": "tessel",
  "version": "@PROJECT_VERSION@",
  "dependencies": []
}
]] @ONLY)
install(FILES "${_prefab_build}/prefab.json" DESTINATION "${_prefab}"
        COMPONENT android ${_tessel_package_optional})

# Both libraries are built against the shared libc++ (ANDROID_STL=c++_shared,
# see cmake/TesselLane.cmake); "stl" tells Prefab consumers to match it.
foreach(module tessel_base tessel_qorv)
  if(NOT TARGET ${module})
    continue()
  endif()
  set(_module_dir "${_prefab}/modules/${module}")
  set(_abi_dir "${_module_dir}/libs/android.${TESSEL_PACKAGE_ABI}")
  file(CONFIGURE OUTPUT "${_prefab_build}/${module}/module.json" CONTENT [[
{
  "export_libraries": [],
  "library_name": "lib@module@",
  "android": {
    "export_libraries": [],
    "library_name": "lib@module@"
  }
}
]] @ONLY)
  file(CONFIGURE OUTPUT "${_prefab_build}/${module}/abi.json" CONTENT [[
{
  "abi": "@TESSEL_PACKAGE_ABI@",
  "api": @TESSEL_PACKAGE_API@,
  "ndk": @TESSEL_PACKAGE_NDK@,
  "stl": "c++_shared",
  "static": false
}
]] @ONLY)
  install(FILES "${_prefab_build}/${module}/module.json" DESTINATION "${_module_dir}"
          COMPONENT android ${_tessel_package_optional})
  install(FILES "${_prefab_build}/${module}/abi.json" DESTINATION "${_abi_dir}"
          COMPONENT android ${_tessel_package_optional})
  install(TARGETS ${module} LIBRARY DESTINATION "${_abi_dir}"
          COMPONENT android ${_tessel_package_optional})
  install(TARGETS ${module} LIBRARY DESTINATION "jniLibs/${TESSEL_PACKAGE_ABI}"
          COMPONENT android ${_tessel_package_optional})
endforeach()

# Headers: libtessel_base's public headers; libtessel_qorv has none (it is
# loaded by Java only), so its include folder stays empty.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/engine/dev/inc/"
        DESTINATION "${_prefab}/modules/tessel_base/include"
        COMPONENT android ${_tessel_package_optional}
        FILES_MATCHING PATTERN "*.h")
if(TARGET tessel_qorv)
  file(MAKE_DIRECTORY "${_prefab_build}/tessel_qorv/include")
  install(DIRECTORY "${_prefab_build}/tessel_qorv/include/"
          DESTINATION "${_prefab}/modules/tessel_qorv/include"
          COMPONENT android ${_tessel_package_optional})
endif()
