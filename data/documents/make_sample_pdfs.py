#!/usr/bin/env python3
"""Writes the SAMPLE documents of the sample installation: one-page PDFs
(A4, Helvetica, uncompressed) that say what they stand for and that they
describe no real product. Run from data/documents/."""
import sys

DOCS = {
    # company documents (appended with "company profile")
    "Unternehmensprofil_Velta_deu.pdf": ("SAMPLE Unternehmensprofil", "Velta Anker- und Haltwerk AG",
        ["Dies ist ein Beispieldokument der Beispielinstallation.",
         "Es beschreibt kein echtes Unternehmen und kein echtes Produkt."]),
    "Unternehmensprofil_Velta_eng.pdf": ("SAMPLE company profile", "Velta Anker- und Haltwerk AG",
        ["This is a sample document of the sample installation.",
         "It describes no real company and no real product."]),
    "Zertifikat_Velta_ISO9001-2008_deu.pdf": ("SAMPLE Zertifikat ISO 9001:2008", "Qualitätsmanagementsystem",
        ["Dies ist ein Beispieldokument der Beispielinstallation.",
         "Es bescheinigt nichts."]),
    "Zertifikat_Velta_ISO9001-2008_eng.pdf": ("SAMPLE certificate ISO 9001:2008", "Quality management system",
        ["This is a sample document of the sample installation.",
         "It certifies nothing."]),
    "Zertifikat_Velta_ISO9001-2008_IQNet_eng.pdf": ("SAMPLE IQNet certificate", "Quality management system",
        ["This is a sample document of the sample installation.",
         "It certifies nothing."]),
    # expansion anchors SAMPLE EA
    "SAMPLE_ETA_EA_deu.pdf": ("SAMPLE Europäische Technische Zulassung", "SAMPLE ETA-00/0001, Bolzenanker SAMPLE EA",
        ["Dies ist ein Beispieldokument der Beispielinstallation.",
         "Es ist keine Zulassung und beschreibt kein echtes Produkt."]),
    "SAMPLE_ETA_EA_eng.pdf": ("SAMPLE European technical approval", "SAMPLE ETA-00/0001, bolt anchor SAMPLE EA",
        ["This is a sample document of the sample installation.",
         "It is no approval and describes no real product."]),
    "SAMPLE_Konformitaet_EA_deu.pdf": ("SAMPLE Konformitätszertifikat", "Bolzenanker SAMPLE EA",
        ["Dies ist ein Beispieldokument der Beispielinstallation.",
         "Es bescheinigt nichts."]),
    "SAMPLE_Conformity_EA_eng.pdf": ("SAMPLE certificate of conformity", "Bolt anchor SAMPLE EA",
        ["This is a sample document of the sample installation.",
         "It certifies nothing."]),
    "SAMPLE_Katalog_EA.pdf": ("SAMPLE Katalogseiten / catalogue pages", "Bolzenanker / bolt anchor SAMPLE EA M12",
        ["Beispieldokument der Beispielinstallation, kein echtes Produkt.",
         "Sample document of the sample installation, no real product."]),
    # bonded anchors SAMPLE BA
    "SAMPLE_ETA_BA_deu.pdf": ("SAMPLE Europäische Technische Zulassung", "SAMPLE ETA-00/0002, Verbundanker SAMPLE BA",
        ["Dies ist ein Beispieldokument der Beispielinstallation.",
         "Es ist keine Zulassung und beschreibt kein echtes Produkt."]),
    "SAMPLE_ETA_BA_eng.pdf": ("SAMPLE European technical approval", "SAMPLE ETA-00/0002, bonded anchor SAMPLE BA",
        ["This is a sample document of the sample installation.",
         "It is no approval and describes no real product."]),
    "SAMPLE_Sicherheitsdatenblatt_BM_deu.pdf": ("SAMPLE Sicherheitsdatenblatt", "Injektionsmörtel SAMPLE BM",
        ["Dies ist ein Beispieldokument der Beispielinstallation.",
         "Es enthält keine Sicherheitsangaben zu einem echten Stoff."]),
    "SAMPLE_Safety_data_sheet_BM_eng.pdf": ("SAMPLE safety data sheet", "Injection mortar SAMPLE BM",
        ["This is a sample document of the sample installation.",
         "It holds no safety information on any real substance."]),
    "SAMPLE_Katalog_BM.pdf": ("SAMPLE Katalogseiten / catalogue pages", "Injektionsmörtel / injection mortar SAMPLE BM",
        ["Beispieldokument der Beispielinstallation, kein echtes Produkt.",
         "Sample document of the sample installation, no real product."]),
}


def text(s):
    out = ""
    for b in s.encode("cp1252"):
        c = chr(b)
        if c in "\\()":
            out += "\\" + c
        elif b < 32 or b > 126:
            out += "\\%03o" % b
        else:
            out += c
    return "(" + out + ")"


def pdf(title, subject, lines):
    content = ["BT /F1 96 Tf 0.88 g 80 380 Td (SAMPLE) Tj ET",
               "BT /F1 20 Tf 0 g 56 760 Td " + text(title) + " Tj ET",
               "BT /F1 13 Tf 0 g 56 730 Td " + text(subject) + " Tj ET"]
    y = 690
    for line in lines:
        content.append("BT /F1 11 Tf 0 g 56 %d Td %s Tj ET" % (y, text(line)))
        y -= 18
    stream = "\n".join(content) + "\n"
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length %d >>\nstream\n%sendstream" % (len(stream), stream),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Title %s /Creator (Velta sample installation) >>" % text(title),
    ]
    out = "%PDF-1.4\n"
    offsets = []
    for i, o in enumerate(objects, 1):
        offsets.append(len(out))
        out += "%d 0 obj\n%s\nendobj\n" % (i, o)
    xref = len(out)
    out += "xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        out += "%010d 00000 n \n" % off
    out += "trailer\n<< /Size %d /Root 1 0 R /Info 6 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out.encode("ascii")  # every byte above 126 is written as an octal escape


for name, (title, subject, lines) in DOCS.items():
    with open(name, "wb") as f:
        f.write(pdf(title, subject, lines))
