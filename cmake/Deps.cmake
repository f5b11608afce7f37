# Imported targets for the cross-built third-party libraries (scripts/build-deps.sh).
if(NOT TARVO_DEPS_PREFIX)
  message(FATAL_ERROR "TARVO_DEPS_PREFIX is not set: run scripts/build-deps.sh and pass its prefix")
endif()
set(_inc ${TARVO_DEPS_PREFIX}/include)
set(_lib ${TARVO_DEPS_PREFIX}/lib)

function(tarvo_import_static name file)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${_lib}/${file}
    INTERFACE_INCLUDE_DIRECTORIES ${_inc})
endfunction()

tarvo_import_static(deps::zlib libz.a)
tarvo_import_static(deps::minizip libminizip.a)
set_property(TARGET deps::minizip PROPERTY INTERFACE_LINK_LIBRARIES deps::zlib)

tarvo_import_static(deps::crypto libcrypto.a)
set_property(TARGET deps::crypto PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 delayload::crypt32 delayload::bcrypt advapi32 user32)
tarvo_import_static(deps::ssl libssl.a)
set_property(TARGET deps::ssl PROPERTY INTERFACE_LINK_LIBRARIES deps::crypto)
tarvo_import_static(deps::curl libcurl.a)
set_target_properties(deps::curl PROPERTIES
  INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
  INTERFACE_LINK_LIBRARIES "deps::ssl;deps::crypto;ws2_32;delayload::crypt32;delayload::bcrypt;advapi32;wldap32;normaliz")

tarvo_import_static(deps::cryptopp libcryptopp.a)
set_property(TARGET deps::cryptopp PROPERTY INTERFACE_LINK_LIBRARIES delayload::bcrypt)

tarvo_import_static(deps::pugixml libpugixml.a)
tarvo_import_static(deps::duktape libduktape.a)

add_library(deps::rapidjson INTERFACE IMPORTED GLOBAL)
set_target_properties(deps::rapidjson PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_inc})

tarvo_import_static(deps::gtest libgtest.a)
tarvo_import_static(deps::gmock libgmock.a)
set_property(TARGET deps::gmock PROPERTY INTERFACE_LINK_LIBRARIES deps::gtest)
tarvo_import_static(deps::gtest_main libgtest_main.a)
set_property(TARGET deps::gtest_main PROPERTY INTERFACE_LINK_LIBRARIES deps::gmock)
