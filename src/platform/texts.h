#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// The languages the interface is written in, English first: a table each in
// the asset folder's lang/ (lang/<code>.json), an object from each English
// text to its translation. English is the game's own words; a text a table
// lacks is shown in English.
[[nodiscard]] std::span<const std::string_view> languages();
[[nodiscard]] bool is_language(std::string_view code);
// The language's own name, for the settings panel ("Deutsch").
[[nodiscard]] std::string_view language_name(std::string_view code);

// The language a POSIX locale names ("de_AT.UTF-8" is German, "pt_PT" is
// Brazilian Portuguese), or empty for C, POSIX and any language the game
// lacks.
[[nodiscard]] std::string locale_language(std::string_view locale);
// The language of the first locale variable that is set and not empty, in
// the order the C library reads them: LC_ALL, then LC_MESSAGES, then LANG.
// English when none names a language of the game.
[[nodiscard]] std::string environment_language(const char* lc_all, const char* lc_messages,
                                               const char* lang);
// The same from this process's environment.
[[nodiscard]] std::string system_language();

// Shows the interface in a language from now on, its table read from
// `asset_dir`/lang. A table that cannot be read leaves the texts English,
// with a log line, and returns false.
bool use_language(const std::string& asset_dir, std::string_view code);
// The language the interface is shown in ("en" until another is used).
[[nodiscard]] const std::string& current_language();

// An English text in the current language.
[[nodiscard]] std::string tr(std::string_view english);
// A pattern with numbered places ("LEVEL {0}") in the current language, its
// places filled with `values` in that order; a place without a value stays
// as written.
[[nodiscard]] std::string tr(std::string_view english_pattern,
                             std::initializer_list<std::string_view> values);
// Fills a pattern's places without translating it.
[[nodiscard]] std::string fill_places(std::string_view pattern,
                                      std::initializer_list<std::string_view> values);

}  // namespace engine
