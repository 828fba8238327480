# Runs at install time, when CMAKE_INSTALL_PREFIX is the prefix the install
# really goes to (cmake --install --prefix, or /usr for the Debian package).
# A menu starts the entry's Exec through PATH, and a first install into
# ~/.local has no ~/.local/bin there: outside /usr the entry names the
# program by its absolute path. Set by the caller: TIDE_DESKTOP_TEMPLATE (the
# entry with @TIDE_EXEC@ still in it) and TIDE_DESKTOP_STAGED (where the
# entry is written before it is installed).
string(REGEX REPLACE "/+$" "" prefix "${CMAKE_INSTALL_PREFIX}")
if(prefix STREQUAL "/usr")
  set(TIDE_EXEC tidemarkpost)
else()
  set(program "${prefix}/bin/tidemarkpost")
  # The Exec key's own quoting: a path with a reserved character goes in
  # double quotes, in which \, ", ` and $ take a backslash.
  if(program MATCHES "[] \t\"'\\\\><~|&;$*?#()`[]")
    string(REPLACE "\\" "\\\\" program "${program}")
    string(REPLACE "\"" "\\\"" program "${program}")
    string(REPLACE "`" "\\`" program "${program}")
    string(REPLACE "$" "\\$" program "${program}")
    set(program "\"${program}\"")
  endif()
  string(REPLACE "%" "%%" program "${program}")
  # The key's value is a desktop-entry string, whose backslashes are escaped once more.
  string(REPLACE "\\" "\\\\" program "${program}")
  set(TIDE_EXEC "${program}")
endif()
configure_file("${TIDE_DESKTOP_TEMPLATE}" "${TIDE_DESKTOP_STAGED}" @ONLY)
file(INSTALL "${TIDE_DESKTOP_STAGED}" DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications")
