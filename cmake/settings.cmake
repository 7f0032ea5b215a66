# Build settings of the web client. KORVA_CONTACT is the contact address carried in
# the User-Agent of every web request, so that the operators of the game's web API
# can reach whoever ships a build. A packager sets their own.
set(KORVA_CONTACT "korva-db@tarnwell.example" CACHE STRING "Contact address sent in the web User-Agent")
# It goes into a C string and into the parenthesised User-Agent comment: keep it to
# plain address characters.
if(NOT KORVA_CONTACT MATCHES "^[A-Za-z0-9@._+:/=-]+$")
  message(FATAL_ERROR "KORVA_CONTACT may hold letters, digits and @._+:/=- only, got '${KORVA_CONTACT}'")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/web_settings.h.in
  ${CMAKE_BINARY_DIR}/generated/korva/web_settings.h @ONLY)
