// Fuzzes the UTF-8 services that every text of a UTF-8 run goes through.
// Decoding walks the input and must always move on, within the input;
// what decodes as valid re-encodes to the same bytes; first_invalid and
// count_chars agree with the walk. NFC gives valid UTF-8 that NFC leaves
// as it is, and a text that the quick check passes comes back itself.
#include <string>

#include "common/unicode.h"
#include "common/utf8.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = varno::fuzz::as_text(data, size);

  std::size_t invalid = std::string_view::npos;
  std::size_t chars = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const varno::DecodedChar c = varno::decode_char(text, pos);
    VARNO_FUZZ_CHECK(c.length >= 1 && c.length <= 4 && c.length <= text.size() - pos);
    if (c.valid()) {
      char bytes[4];
      VARNO_FUZZ_CHECK(varno::encode_char(c.code, bytes) == c.length);
      VARNO_FUZZ_CHECK(text.substr(pos, c.length) == std::string_view(bytes, c.length));
    } else if (invalid == std::string_view::npos) {
      invalid = pos;
    }
    pos += c.length;
    ++chars;
  }
  VARNO_FUZZ_CHECK(varno::first_invalid(text) == invalid);
  VARNO_FUZZ_CHECK(varno::decode_char(text, text.size()).length == 0);
  if (invalid != std::string_view::npos) return 0;

  VARNO_FUZZ_CHECK(varno::count_chars(text) == chars);
  VARNO_FUZZ_CHECK(varno::column_of(text, text.size()) == chars + 1);
  VARNO_FUZZ_CHECK(varno::prefix_bytes(text, chars) == text.size());

  varno::NfcBuffer work;
  const bool quick = varno::nfc_quick_check(text);
  const std::string normal(varno::to_nfc(text, work));
  if (quick) VARNO_FUZZ_CHECK(normal == text);
  VARNO_FUZZ_CHECK(varno::first_invalid(normal) == std::string_view::npos);
  varno::NfcBuffer again;
  VARNO_FUZZ_CHECK(varno::to_nfc(normal, again) == normal);
  return 0;
}
