#pragma once
// Which character set the terminal's text is in, as the locale says.

namespace orbitrant {

// True when the locale's character set is UTF-8 (nl_langinfo(CODESET) of the
// environment's LC_CTYPE, or LC_ALL / LC_CTYPE / LANG naming UTF-8).
bool localeUsesUtf8();

}  // namespace orbitrant
