#!/usr/bin/env python3
"""Writes beschluesse.xml, the sample register, in the form Kolvaro's own writer gives it.

The records are listed in register order (the order of last storing). After changing them,
run the script and commit its output; the tests check that the program loads the file and
writes it back byte for byte.
"""
import os

# (category or "" for a general resolution, date dd.mm.yyyy, title, keywords, description)
RECORDS = [
    ("Vorstand", "14.01.2019", "Wahl des Vorstands", "Wahl,Vorstand",
     "Die Mitgliederversammlung wählt den Vorstand für zwei Jahre.\nVorsitz: Anna Köhler\nKasse: Jürgen Maaß"),
    ("Finanzen", "14.01.2019", "Haushalt 2019", "Haushalt,Geld",
     "Der Haushalt 2019 wird mit Einnahmen und Ausgaben von je 18.400 € beschlossen."),
    ("", "11.03.2019", "Geschäftsordnung", "Satzung,Ordnung",
     "Die Geschäftsordnung vom März 2016 gilt unverändert weiter."),
    ("Mitglieder", "11.03.2019", "Beitrag für Schüler & Studenten", "Beitrag,Mitglieder,Jugend",
     "Schüler, Auszubildende & Studenten zahlen den halben Jahresbeitrag (24 €)."),
    ("Veranstaltungen", "06.05.2019", "Sommerfest am Weiher", "Fest,Sommer",
     "Das Sommerfest findet am 29. Juni statt.\nAufbau ab 9 Uhr, Abbau am Sonntag."),
    ("Bau", "01.07.2019", "Dach des Vereinsheims", "Bau,Vereinsheim,Reparatur",
     "Das undichte Dach über der Küche wird ausgebessert.\nKosten höchstens 3.200 €."),
    ("Jugend", "02.09.2019", "Jugendfreizeit im Allgäu", "Jugend,Freizeit,Reise",
     "Zuschuss von 80 € je Teilnehmerin und Teilnehmer."),
    ("", "04.11.2019", "Datenschutz", "Datenschutz,Ordnung",
     "Die Mitgliederliste wird nur noch im Vorstand weitergegeben.\nAlte Listen auf Papier werden vernichtet."),
    ("Finanzen", "09.12.2019", "Rücklage für das Vereinsheim", "Geld,Rücklage,Vereinsheim",
     "Aus dem Überschuss 2019 gehen 2.500 € in die Rücklage."),
    ("Finanzen", "13.01.2020", "Haushalt 2020", "Haushalt,Geld",
     "Der Haushalt 2020 wird mit 19.100 € beschlossen.\nDie Beiträge bleiben gleich."),
    ("Veranstaltungen", "09.03.2020", "Absage des Frühjahrsmarkts", "Markt,Absage",
     "Der Frühjahrsmarkt fällt in diesem Jahr aus."),
    ("", "04.05.2020", "Sitzungen per Video", "Sitzung,Ordnung,Video",
     "Vorstandssitzungen dürfen als Videokonferenz stattfinden.\nBeschlüsse werden im Protokoll festgehalten."),
    ("Mitglieder", "06.07.2020", "Beitragsstundung", "Beitrag,Mitglieder",
     "Mitglieder in Not können den Beitrag 2020 bis Ende 2021 stunden lassen."),
    ("Bau", "07.09.2020", "Neue Heizung", "Bau,Vereinsheim,Heizung,Energie",
     "Die Ölheizung wird durch eine Wärmepumpe ersetzt.\nAngebot der Firma Grün & Söhne: 14.800 €.\nFörderung wird beantragt."),
    ("Jugend", "02.11.2020", "Übungsleiterpauschale", "Jugend,Geld,Übungsleiter",
     "Übungsleiter erhalten 15 € je Übungsstunde."),
    ("Vorstand", "07.12.2020", "Beisitzer für die Öffentlichkeitsarbeit", "Vorstand,Presse",
     "Frau Özlem Demir wird als Beisitzerin berufen."),
    ("Finanzen", "11.01.2021", "Haushalt 2021", "Haushalt,Geld",
     "Der Haushalt 2021 wird mit 17.650 € beschlossen."),
    ("Vorstand", "08.03.2021", "Wahl des Vorstands", "Wahl,Vorstand",
     "Der Vorstand wird per Briefwahl gewählt.\nVorsitz: Anna Köhler\nKasse: Jürgen Maaß\nSchriftführung: Lena Groß"),
    ("", "03.05.2021", "Satzungsänderung § 7", "Satzung",
     "§ 7 erhält den Zusatz: \"Versammlungen können auch online stattfinden.\""),
    ("Veranstaltungen", "05.07.2021", "Sommerfest im kleinen Kreis", "Fest,Sommer",
     "Nur für Mitglieder, mit Anmeldung."),
    ("Bau", "06.09.2021", "Barrierefreier Zugang", "Bau,Vereinsheim,Barrierefreiheit",
     "Am Haupteingang wird eine Rampe gebaut.\nDie Stadt trägt 60 % der Kosten."),
    ("Mitglieder", "08.11.2021", "Ehrung langjähriger Mitglieder", "Mitglieder,Ehrung",
     "Für 25 Jahre Mitgliedschaft gibt es eine Urkunde, für 40 Jahre zusätzlich einen Gutschein über 30 €."),
    ("Finanzen", "10.01.2022", "Haushalt 2022", "Haushalt,Geld",
     "Der Haushalt 2022 wird mit 21.300 € beschlossen.\nDie Heizung ist darin enthalten."),
    ("Finanzen", "10.01.2022", "Beitragserhöhung", "Beitrag,Geld,Mitglieder",
     "Der Jahresbeitrag steigt ab 2023 von 48 € auf 54 €."),
    ("", "07.03.2022", "Hausordnung des Vereinsheims", "Ordnung,Vereinsheim",
     "Die neue Hausordnung hängt im Flur aus.\nRauchen ist im ganzen Haus verboten."),
    ("Veranstaltungen", "02.05.2022", "Frühjahrsmarkt", "Markt,Fest",
     "Der Frühjahrsmarkt findet wieder statt; Standgebühr 10 €."),
    ("Jugend", "04.07.2022", "Kooperation mit der Grundschule", "Jugend,Schule",
     "Zweimal im Monat eine Schnupperstunde für Kinder der Grundschule Süd."),
    ("Bau", "05.09.2022", "Photovoltaik auf dem Dach", "Bau,Energie,Vereinsheim",
     "Eine Anlage mit 9,8 kWp wird bestellt.\nAngebot: 13.950 €\nFinanzierung aus der Rücklage."),
    ("Mitglieder", "07.11.2022", "Aufnahmegebühr entfällt", "Beitrag,Mitglieder",
     "Neue Mitglieder zahlen keine Aufnahmegebühr mehr."),
    ("Finanzen", "09.01.2023", "Haushalt 2023", "Haushalt,Geld",
     "Der Haushalt 2023 wird mit 22.800 € beschlossen."),
    ("Vorstand", "06.03.2023", "Wahl des Vorstands", "Wahl,Vorstand",
     "Vorsitz: Jürgen Maaß\nKasse: Lena Groß\nSchriftführung: Tobias Weiß"),
    ("", "08.05.2023", "Leitbild", "Satzung,Leitbild",
     "Der Verein gibt sich ein Leitbild:\n\"Offen für alle, verlässlich & fair.\""),
    ("Veranstaltungen", "03.07.2023", "Jubiläum 75 Jahre", "Fest,Jubiläum",
     "Das Jubiläum wird am 16. September gefeiert.\nBudget: 4.000 €."),
    ("Jugend", "04.09.2023", "Jugendsprecherin", "Jugend,Wahl",
     "Die Jugend wählt Mia Schäfer zur Jugendsprecherin."),
    ("Bau", "06.11.2023", "Küche im Vereinsheim", "Bau,Vereinsheim,Küche",
     "Die Küche wird erneuert; Spülmaschine & Herd zuerst."),
    ("Finanzen", "08.01.2024", "Haushalt 2024", "Haushalt,Geld",
     "Der Haushalt 2024 wird mit 23.500 € beschlossen.\nDie Photovoltaik spart etwa 1.200 € Strom im Jahr."),
    ("", "04.03.2024", "Ehrenamtspauschale", "Ehrenamt,Geld",
     "Wer ein Amt im Verein führt, erhält jährlich 120 €."),
    ("Mitglieder", "06.05.2024", "Familienbeitrag", "Beitrag,Mitglieder,Familie",
     "Familien zahlen zusammen 90 € im Jahr, gleich wie viele Kinder."),
    ("Veranstaltungen", "01.07.2024", "Sommerfest am Weiher", "Fest,Sommer",
     "Das Sommerfest findet am 6. Juli statt.\nDer Erlös geht an die Jugend."),
    ("Vorstand", "02.09.2024", "Geschäftsverteilung", "Vorstand,Ordnung",
     "Tobias Weiß übernimmt die Mitgliederverwaltung, Lena Groß die Förderanträge."),
    ("", "04.11.2024", "Barrierefreie Webseite", "Presse,Barrierefreiheit",
     "Die Webseite des Vereins wird bis Mitte 2025 barrierefrei gestaltet."),
    ("Mitglieder", "13.01.2025", "Änderung der Beitragsordnung", "Beitrag,Ordnung,Mitglieder",
     "Der Jahresbeitrag wird ab 2026 im Februar fällig statt im Januar."),
    ("Bau", "10.03.2025", "Ökostrom für das Vereinsheim", "Energie,Vereinsheim",
     "Ab April bezieht das Vereinsheim Ökostrom.\nMehrkosten etwa 90 € im Jahr."),
    ("Veranstaltungen", "05.05.2025", "100. Weiherfest: Festschrift", "Fest,Jubiläum,Presse",
     "Zum 100. Weiherfest im Sommer 2026 erscheint eine Festschrift.\nRedaktion: Tobias Weiß & Mia Schäfer."),
]


def escape(text):
    replacements = {"&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "\t": "&#9;", "\n": "&#10;", "\r": "&#13;"}
    return "".join(replacements.get(c, c) for c in text)


def attribute(name, value):
    return f' {name}="{escape(value)}"' if value else ""


def main():
    head = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<DATAPACKET Version="2.0"><METADATA><FIELDS>'
        '<FIELD attrname="ID" fieldtype="i4" readonly="true" SUBTYPE="Autoinc"/>'
        '<FIELD attrname="Speziell" fieldtype="string" WIDTH="50"/>'
        '<FIELD attrname="Datum" fieldtype="date"/>'
        '<FIELD attrname="Titel" fieldtype="string" WIDTH="50"/>'
        '<FIELD attrname="Stichworte" fieldtype="string" WIDTH="99"/>'
        '<FIELD attrname="Beschreibung" fieldtype="bin.hex" SUBTYPE="Text"/>'
        f'</FIELDS><PARAMS AUTOINCVALUE="{len(RECORDS) + 1}"/></METADATA><ROWDATA>\n'
    )
    rows = []
    for number, (speziell, datum, titel, stichworte, beschreibung) in enumerate(RECORDS, start=1):
        assert len(speziell) <= 50 and len(titel) <= 50 and len(stichworte) <= 99, titel
        day, month, year = datum.split(".")
        rows.append(
            f'<ROW ID="{number}"{attribute("Speziell", speziell)} Datum="{year}{month}{day}"'
            f'{attribute("Titel", titel)}{attribute("Stichworte", stichworte)}'
            f'{attribute("Beschreibung", beschreibung)}/>\n'
        )
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "beschluesse.xml")
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(head + "".join(rows) + "</ROWDATA></DATAPACKET>\n")


if __name__ == "__main__":
    main()
