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

# A trial build only, against a stand-in for the web API on this machine: every
# request for the API's and the image server's hosts goes to KORVA_TRIAL_SERVER, a
# loopback address and port ("127.0.0.1:8443"), whose certificate is verified (host
# name and all) against the certificate authority in KORVA_TRIAL_CA_FILE, read into
# the build here; nothing of it is read at run time. Empty, the default: the real
# hosts, verified against the system's authorities. Never set for a build others use.
set(KORVA_TRIAL_SERVER "" CACHE STRING "Trial builds only: the loopback address:port that stands in for the web API")
set(KORVA_TRIAL_CA_FILE "" CACHE FILEPATH "Trial builds only: the PEM file of the stand-in's certificate authority")
set(KORVA_TRIAL_SERVER_SENT "")
set(KORVA_TRIAL_CA_PEM "")
if(NOT KORVA_TRIAL_SERVER STREQUAL "")
  if(NOT KORVA_TRIAL_SERVER MATCHES "^127\\.0\\.0\\.1:[0-9]+$")
    message(FATAL_ERROR "KORVA_TRIAL_SERVER must be 127.0.0.1:<port>, got '${KORVA_TRIAL_SERVER}'")
  endif()
  if(NOT EXISTS "${KORVA_TRIAL_CA_FILE}")
    message(FATAL_ERROR "KORVA_TRIAL_SERVER needs KORVA_TRIAL_CA_FILE, the stand-in's authority (PEM)")
  endif()
  file(READ "${KORVA_TRIAL_CA_FILE}" KORVA_TRIAL_CA_PEM)
  if(NOT KORVA_TRIAL_CA_PEM MATCHES "^-----BEGIN CERTIFICATE-----[A-Za-z0-9+/=\r\n-]+-----END CERTIFICATE-----[\r\n]*$")
    message(FATAL_ERROR "KORVA_TRIAL_CA_FILE must hold one PEM certificate: '${KORVA_TRIAL_CA_FILE}'")
  endif()
  message(WARNING "A trial build: it talks to ${KORVA_TRIAL_SERVER} instead of the game's web API. "
                  "Never hand it to anyone.")
  set(KORVA_TRIAL_SERVER_SENT "${KORVA_TRIAL_SERVER}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/web_settings.h.in
  ${CMAKE_BINARY_DIR}/generated/korva/web_settings.h @ONLY)
