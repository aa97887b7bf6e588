# The options and about windows. The credit line of the about window and the
# host of the user guide's address are build settings.
set(KESTROVA_CREDIT_LEAD "Copyright" CACHE STRING "Lead word of the about window's credit line")
set(KESTROVA_CREDIT_FIRST_YEAR "2026" CACHE STRING "First year of the credit line's year range")
set(KESTROVA_CREDIT_TEXT "Kestrova Software" CACHE STRING "Credit text after the year range")
set(KESTROVA_USER_GUIDE_HOST "docs.kestrova.example" CACHE STRING "Host of the user guide web page")

target_sources(framework_ui PRIVATE
  ModalWindow.h
  fmOptionsUnit.h fmOptionsUnit.cpp
  fmAboutUnit.h fmAboutUnit.cpp
)
target_link_libraries(framework_ui PRIVATE platform_ui platform_richtext)
set_source_files_properties(fmAboutUnit.cpp PROPERTIES COMPILE_DEFINITIONS
  "KESTROVA_CREDIT_LEAD=\"${KESTROVA_CREDIT_LEAD}\";KESTROVA_CREDIT_FIRST_YEAR=${KESTROVA_CREDIT_FIRST_YEAR};KESTROVA_CREDIT_TEXT=\"${KESTROVA_CREDIT_TEXT}\";KESTROVA_USER_GUIDE_HOST=\"${KESTROVA_USER_GUIDE_HOST}\"")
