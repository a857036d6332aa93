# Secret values of the libraries, as CMake cache settings.
#
# The defaults are development values only: they make a checkout build and
# test, and must be replaced for a release build with the values the
# verifying servers and the Java cipher use, e.g.
#   cmake --preset x86 -DTESSEL_SIGN_KEY=... -DTESSEL_OPRA_SIGN_KEY=... ...
# or a CMakeUserPresets.json / -C cache script kept outside the repository.
# Each value is checked for its form and length here; nothing prints a value.
# They reach the code only through the generated header
# ${PROJECT_BINARY_DIR}/generated/tessel_secrets.h (never committed).

set(TESSEL_SIGN_KEY "481fe4efb7145c5936f875f74a63f2f4" CACHE STRING
    "Default request sign key: 32 lowercase hex characters")
set(TESSEL_OPRA_SIGN_KEY "d22d58fc6465f2746b272adaa1359634" CACHE STRING
    "Operations request sign key: 32 lowercase hex characters")
set(TESSEL_SECRET_KUI "qJ4Qghc" CACHE STRING "First secret fragment: 7 Base64 characters")
set(TESSEL_SECRET_GANG "4PLqj8W1" CACHE STRING "Second secret fragment: 8 Base64 characters")
set(TESSEL_SECRET_JI "XE+PFtGK5" CACHE STRING "Third secret fragment: 9 Base64 characters")
set(TESSEL_TOKEN_WINDOW_MS "428760" CACHE STRING
    "Request token window in milliseconds: six decimal digits")
set(TESSEL_CIPHER_KEY "3a5e924d996063d3bc3800db" CACHE STRING
    "Message cipher primary key: 24 lowercase hex characters")
set(TESSEL_CIPHER_IV "17690939" CACHE STRING
    "Message cipher primary initialisation vector: 8 decimal digits")
set(TESSEL_CIPHER_KEY2 "trzmbMjwHwIr6rYmcett35MD" CACHE STRING
    "Message cipher secondary key: 24 Base64 characters")
foreach(v TESSEL_SIGN_KEY TESSEL_OPRA_SIGN_KEY TESSEL_SECRET_KUI TESSEL_SECRET_GANG
          TESSEL_SECRET_JI TESSEL_TOKEN_WINDOW_MS TESSEL_CIPHER_KEY TESSEL_CIPHER_IV
          TESSEL_CIPHER_KEY2)
  mark_as_advanced(${v})
endforeach()

# Stops the configure when `name`'s value does not match `regex`; the message
# names the setting and the expected form, never the value.
function(tessel_check_secret name regex form)
  if(NOT "${${name}}" MATCHES "^${regex}$")
    string(LENGTH "${${name}}" len)
    message(FATAL_ERROR "${name} must be ${form} (the given value has ${len} characters "
                        "or a character outside that form)")
  endif()
endfunction()

set(_b64 "[A-Za-z0-9+/=]")
tessel_check_secret(TESSEL_SIGN_KEY "[0-9a-f]+" "32 lowercase hexadecimal characters")
tessel_check_secret(TESSEL_OPRA_SIGN_KEY "[0-9a-f]+" "32 lowercase hexadecimal characters")
foreach(v TESSEL_SIGN_KEY TESSEL_OPRA_SIGN_KEY)
  string(LENGTH "${${v}}" len)
  if(NOT len EQUAL 32)
    message(FATAL_ERROR "${v} must be 32 lowercase hexadecimal characters (has ${len})")
  endif()
endforeach()
tessel_check_secret(TESSEL_SECRET_KUI "${_b64}${_b64}${_b64}${_b64}${_b64}${_b64}${_b64}"
                    "7 Base64 characters")
tessel_check_secret(TESSEL_SECRET_GANG "${_b64}${_b64}${_b64}${_b64}${_b64}${_b64}${_b64}${_b64}"
                    "8 Base64 characters")
tessel_check_secret(TESSEL_SECRET_JI
                    "${_b64}${_b64}${_b64}${_b64}${_b64}${_b64}${_b64}${_b64}${_b64}"
                    "9 Base64 characters")
# Joined, the fragments are one Base64 text: padding only at its end.
if(NOT "${TESSEL_SECRET_KUI}${TESSEL_SECRET_GANG}${TESSEL_SECRET_JI}" MATCHES
   "^[A-Za-z0-9+/]+=?=?$")
  message(FATAL_ERROR "TESSEL_SECRET_KUI, _GANG and _JI joined must be one Base64 text "
                      "('=' padding only at the end of the last fragment)")
endif()
tessel_check_secret(TESSEL_TOKEN_WINDOW_MS "[0-9][0-9][0-9][0-9][0-9][0-9]"
                    "six decimal digits (milliseconds)")
if(TESSEL_TOKEN_WINDOW_MS EQUAL 0)
  message(FATAL_ERROR "TESSEL_TOKEN_WINDOW_MS must not be zero")
endif()
tessel_check_secret(TESSEL_CIPHER_KEY
                    "[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]"
                    "24 lowercase hexadecimal characters")
tessel_check_secret(TESSEL_CIPHER_IV "[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]"
                    "8 decimal digits")
string(LENGTH "${TESSEL_CIPHER_KEY2}" _len2)
if(NOT _len2 EQUAL 24 OR NOT "${TESSEL_CIPHER_KEY2}" MATCHES "^[A-Za-z0-9+/]+=?=?$")
  message(FATAL_ERROR "TESSEL_CIPHER_KEY2 must be 24 Base64 characters (has ${_len2})")
endif()

configure_file("${CMAKE_CURRENT_LIST_DIR}/tessel_secrets.h.in"
               "${PROJECT_BINARY_DIR}/generated/tessel_secrets.h" @ONLY)
