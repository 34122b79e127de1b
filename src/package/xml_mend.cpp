/*
 * Copies the first keptBytes of the part into a pending file, appends the closing markup and
 * commits last, so an earlier failure returns with the part not replaced.
 */
#include "package/xml_mend.h"

#include "package/file_io.h"

namespace {

std::string ClosingMarkup(const XmlDamage& damage, const XmlClosingAddition& addition) {
  // With a, then b inside it, open in a CDATA section, the section closes first, then b, then a;
  // otherwise the end tags would be read as text.
  std::string markup = damage.insideCdata ? "]]>" : "";
  for (auto it = damage.open.rbegin(); it != damage.open.rend(); ++it) {
    if (addition) markup += addition(*it);
    markup += "</" + it->qualifiedName + ">";
  }
  return markup;
}

}  // namespace

bool WriteMendedXml(const std::wstring& path, const XmlDamage& damage, const XmlClosingAddition& addition) {
  if (damage.state != XmlDamage::State::Damaged) return false;
  const UniqueFd damaged = OpenForReading(path);
  if (!damaged.valid()) return false;
  PendingFile mended(path);
  if (!mended.valid()) return false;
  const long long copied = CopyRange(damaged.get(), 0, damage.keptBytes, mended.fd());
  if (copied < 0 || static_cast<std::uint64_t>(copied) != damage.keptBytes) return false;
  const std::string closing = ClosingMarkup(damage, addition);
  return WriteAll(mended.fd(), closing.data(), closing.size()) && mended.Commit();
}
