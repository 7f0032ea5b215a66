# Build settings of the web client. KORVA_CONTACT is the contact address carried in
# the User-Agent of every web request, so that the operators of the game's web API
# can reach whoever ships a build. A packager sets their own; the placeholder (or an
# empty value) reaches nobody, so such a build sends no contact at all.
set(KORVA_CONTACT_PLACEHOLDER "korva-db@tarnwell.example")
set(KORVA_CONTACT "${KORVA_CONTACT_PLACEHOLDER}" CACHE STRING "Contact address sent in the web User-Agent")
if(KORVA_CONTACT STREQUAL KORVA_CONTACT_PLACEHOLDER OR KORVA_CONTACT STREQUAL "")
  message(WARNING "KORVA_CONTACT is not set to a real address (it is '${KORVA_CONTACT}'): this build sends "
                  "no contact in its User-Agent, so the web API's operators cannot reach whoever ships it. "
                  "Set -DKORVA_CONTACT=you@example.org for a build others use.")
  set(KORVA_CONTACT_SENT "")
else()
  # It goes into a C string and into the parenthesised User-Agent comment: keep it to
  # plain address characters.
  if(NOT KORVA_CONTACT MATCHES "^[A-Za-z0-9@._+:/=-]+$")
    message(FATAL_ERROR "KORVA_CONTACT may hold letters, digits and @._+:/=- only, got '${KORVA_CONTACT}'")
  endif()
  set(KORVA_CONTACT_SENT "${KORVA_CONTACT}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/web_settings.h.in
  ${CMAKE_BINARY_DIR}/generated/korva/web_settings.h @ONLY)
