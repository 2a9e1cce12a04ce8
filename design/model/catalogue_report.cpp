#include "design/model/catalogue_report.h"

#include "design/model/user_message.h"
#include "language/text_ids.h"
#include "objectstore/settings.h"
#include "platform/text.h"

namespace velta::design {

namespace {

// "A, B, C" or, beyond kGenannteNamen, "A, B, ... T and 4 more".
std::u16string Namensliste(const std::vector<std::u16string>& namen) {
  std::u16string liste;
  for (size_t i = 0; i < namen.size() && i < kGenannteNamen; ++i) liste += (i ? u", " : u"") + namen[i];
  if (namen.size() <= kGenannteNamen) return liste;
  const int64_t weitere = static_cast<int64_t>(namen.size() - kGenannteNamen);
  std::u16string t = Meldungstext(text::kKatalogUndWeitere, {liste, weitere});
  return t.empty() ? liste : t;
}

}  // namespace

std::u16string KatalogMeldung(const TKatalogBericht& b) {
  if (b.Leer()) return {};
  const std::u16string kopf = Meldungstext(text::kKatalogTeilweise);
  if (kopf.empty()) return {};
  std::u16string m = kopf;
  const auto zeile = [&m](const std::u16string& z) {
    if (!z.empty()) m += u"\n" + z;
  };
  for (const auto& [datei, grund] : b.dateien) zeile(Meldungstext(text::kKatalogDateiUnlesbar, {datei}));
  if (b.keine_duebel) zeile(Meldungstext(text::kKatalogKeinDuebel));
  if (b.keine_stangen && !b.keine_duebel) zeile(Meldungstext(text::kKatalogKeineAnkerstange));
  if (b.kein_zubehoer && !b.keine_duebel) zeile(Meldungstext(text::kKatalogKeinZubehoer));
  if (!b.duebel.empty()) zeile(Meldungstext(text::kKatalogDuebelFehlen, {Namensliste(b.duebel)}));
  if (!b.artikel.empty()) zeile(Meldungstext(text::kKatalogArtikelFehlen, {Namensliste(b.artikel)}));
  if (!b.zubehoer.empty()) zeile(Meldungstext(text::kKatalogZubehoerFehlen, {Namensliste(b.zubehoer)}));
  if (b.keine_profile) zeile(Meldungstext(text::kKatalogKeinProfil));
  if (!b.profile.empty()) zeile(Meldungstext(text::kKatalogProfileFehlen, {Namensliste(b.profile)}));
  m += u"\n\n" + Meldungstext(text::kKatalogReparieren);
  return m;
}

std::u16string KatalogDetails(const TKatalogBericht& b) {
  std::string d;
  for (const auto& [datei, grund] : b.dateien) {
    d += (d.empty() ? "" : "\n\n") + std::string("The catalogue file \"") + platform::Utf16ToUtf8(datei) +
         "\" cannot be read: " + grund;
  }
  for (const std::string& absatz : b.details) d += (d.empty() ? "" : "\n\n") + absatz;
  return platform::Utf8ToUtf16(d);
}

void KatalogBerichtMelden(const TKatalogBericht& b) {
  if (b.Leer()) return;
  MeldeFehler<store::EUniListReadError>(KatalogMeldung(b), KatalogDetails(b));
}

}  // namespace velta::design
