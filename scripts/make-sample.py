#!/usr/bin/env python3
"""Writes the sample address list examples/ADDRESS.{HDR,INX,DTA}: Decimal index layout, one
deleted record. Every name and address is invented."""
import os

FIELDS = [("LASTNAME", 15), ("FIRSTNAME", 12), ("STREET", 24), ("CITY", 14),
          ("STATE", 2), ("ZIP", 5), ("PHONE", 12)]
PEOPLE = [
    ("Abernathy", "Clara", "12 Orchard Lane", "Millbrook", "NY", "12545", "845-555-0101"),
    ("Baptiste", "Henri", "401 Canal Street", "New Orleans", "LA", "70130", "504-555-0102"),
    ("Castellano", "Rosa", "88 Vine Avenue", "Fresno", "CA", "93701", "559-555-0103"),
    ("Dunmore", "Elliot", "7 Quarry Road", "Barre", "VT", "05641", "802-555-0104"),
    ("Eckhart", "Greta", "1550 Prairie Drive", "Lincoln", "NE", "68502", "402-555-0105"),
    ("Fairweather", "Tom", "23 Harbor View", "Mystic", "CT", "06355", "860-555-0106"),
    ("Gallardo", "Ines", "990 Mesa Boulevard", "Tucson", "AZ", "85701", "520-555-0107"),
    ("Hollis", "Wade", "3 Depot Square", "Durango", "CO", "81301", "970-555-0108"),
    ("Ishikawa", "Ken", "245 Maple Court", "Bellevue", "WA", "98004", "425-555-0109"),
    ("Jablonski", "Marta", "61 Foundry Street", "Scranton", "PA", "18503", "570-555-0110"),
    ("Kowalczyk", "Piotr", "17 Lakeshore Road", "Duluth", "MN", "55802", "218-555-0111"),
    ("Lindqvist", "Astrid", "402 Birch Hollow", "Marquette", "MI", "49855", "906-555-0112"),
    ("Moreau", "Julien", "5 Rue Royale Way", "Lafayette", "LA", "70501", "337-555-0113"),
    ("Nakamura", "Aiko", "1200 Sunset Terrace", "Honolulu", "HI", "96813", "808-555-0114"),
    ("Okafor", "Chidi", "78 College Street", "Durham", "NC", "27701", "919-555-0115"),
    ("Pemberton", "Alice", "9 Chapel Row", "Savannah", "GA", "31401", "912-555-0116"),
    ("Quintero", "Luis", "330 Ranch Road", "El Paso", "TX", "79901", "915-555-0117"),
    ("Rasmussen", "Erik", "14 Fjord Street", "Decorah", "IA", "52101", "563-555-0118"),
    ("Sullivan", "Maeve", "250 Beacon Street", "Boston", "MA", "02116", "617-555-0119"),
    ("Thibodeaux", "Remy", "44 Bayou Lane", "Houma", "LA", "70360", "985-555-0120"),
    ("Underwood", "Grace", "6 Mill Pond Road", "Keene", "NH", "03431", "603-555-0121"),
    ("Vasquez", "Elena", "811 Plaza Avenue", "Santa Fe", "NM", "87501", "505-555-0122"),
    ("Whitaker", "James", "19 Ridge Trail", "Asheville", "NC", "28801", "828-555-0123"),
    ("Xiong", "Mai", "372 River Road", "St. Paul", "MN", "55101", "651-555-0124"),
    ("Yardley", "Owen", "58 Market Street", "Lancaster", "PA", "17603", "717-555-0125"),
    ("Zeller", "Hanna", "2 Alpine Way", "Leavenworth", "WA", "98826", "509-555-0126"),
    ("Ashford", "Nora", "130 Elm Street", "Concord", "MA", "01742", "978-555-0127"),
    ("Brennan", "Liam", "47 Shamrock Drive", "Butte", "MT", "59701", "406-555-0128"),
    ("Carvalho", "Joao", "900 Atlantic Avenue", "Fall River", "MA", "02720", "508-555-0129"),
    ("Delacroix", "Simone", "15 Gallery Lane", "Charleston", "SC", "29401", "843-555-0130"),
    ("Engstrom", "Lars", "62 Pine Needle Road", "Bemidji", "MN", "56601", "218-555-0131"),
    ("Fitzgerald", "Ruth", "400 Shore Drive", "Newport", "RI", "02840", "401-555-0132"),
    ("Guerrero", "Pablo", "27 Mission Street", "San Antonio", "TX", "78205", "210-555-0133"),
    ("Hartmann", "Klaus", "81 Brewery Hill", "Milwaukee", "WI", "53202", "414-555-0134"),
    ("Iverson", "Dana", "5 Granary Road", "Fargo", "ND", "58102", "701-555-0135"),
    ("Jennings", "Paul", "214 Bluegrass Pike", "Lexington", "KY", "40507", "859-555-0136"),
]
DELETED = {10}  # the tenth record is deleted in both files

def justified(text, width):
    return text[:width].ljust(width)

def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
    os.makedirs(here, exist_ok=True)
    header = "".join(f"{name}\r\n{width}\r\n" for name, width in FIELDS)
    index, data = [], []
    for n, person in enumerate(PEOPLE, start=1):
        record = "".join(justified(v, w) for v, (_, w) in zip(person, FIELDS)) + " "
        entry = "".join(justified(v[:2], 2) for v in person) + f"{n:04d}"
        if n in DELETED:
            record = "/" * len(record)
            entry = "/" + entry[1:]
        data.append(record)
        index.append(entry)
    entry_length = 2 * len(FIELDS) + 4
    index.append("\\".ljust(entry_length))
    for ext, text in (("HDR", header), ("INX", "".join(index)), ("DTA", "".join(data))):
        with open(os.path.join(here, f"ADDRESS.{ext}"), "wb") as f:
            f.write(text.encode("ascii"))

if __name__ == "__main__":
    main()
