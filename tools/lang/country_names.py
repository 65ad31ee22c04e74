#!/usr/bin/env python3
"""Writes assets/lang/countries.json: the name of every country code in the game's eight languages.

    tools/lang/country_names.py [--out assets/lang/countries.json]

The names come from Debian's iso-codes package (LGPL 2.1 or later): the codes and English names from
/usr/share/iso-codes/json/iso_3166-1.json, their translations from /usr/share/locale/<lang>/LC_MESSAGES/iso_3166-1.mo.
A board's tab shows the name, so it should be the short one that a player knows, not the formal one: the English
common name where there is one, and SHORT_NAMES below where the package gives a formal, inverted, untranslated or
wrong name; SPELLING mends how a catalogue writes its names. A name that a catalogue lacks must be given in
SHORT_NAMES, or the script stops. A board's Country tab shows a name on at most two lines, and a test fails on a name
that it would cut short. The game reads only the file this writes; run it again when the package or the tables change.

The key of a name is "country" and the code ("countryDE"), so that no other text can be taken for a country.
"""

import argparse
import gettext
import json
import os
import sys

ISO_JSON = "/usr/share/iso-codes/json/iso_3166-1.json"
LOCALES = "/usr/share/locale"
DOMAIN = "iso_3166-1"
# The game's languages after English, and the catalogue of each.
LANGUAGES = {"ES": "es", "DE": "de", "FR": "fr", "RU": "ru", "JA": "ja", "ZH": "zh_CN", "AR": "ar"}
KEY_PREFIX = "country"

# Codes that the standard does not assign but a lookup may give all the same: Kosovo's, which geolocation services use,
# and the reserved codes of places that have locales of their own.
EXTRA_CODES = {
    "DG": {"EN": "Diego Garcia", "ES": "Diego García", "DE": "Diego Garcia", "FR": "Diego Garcia",
           "RU": "Диего-Гарсия", "JA": "ディエゴガルシア島", "ZH": "迪戈加西亚岛", "AR": "دييغو غارسيا"},
    "EA": {"EN": "Ceuta and Melilla", "ES": "Ceuta y Melilla", "DE": "Ceuta und Melilla", "FR": "Ceuta et Melilla",
           "RU": "Сеута и Мелилья", "JA": "セウタ・メリリャ", "ZH": "休达及梅利利亚", "AR": "سبتة ومليلية"},
    "IC": {"EN": "Canary Islands", "ES": "Canarias", "DE": "Kanarische Inseln", "FR": "Îles Canaries",
           "RU": "Канарские острова", "JA": "カナリア諸島", "ZH": "加纳利群岛", "AR": "جزر الكناري"},
    "XK": {"EN": "Kosovo", "ES": "Kosovo", "DE": "Kosovo", "FR": "Kosovo", "RU": "Косово", "JA": "コソボ",
           "ZH": "科索沃", "AR": "كوسوفو"},
}

# Where the package's name is not the one to show, by code and language. A language that a code does not list keeps the
# package's translation.
SHORT_NAMES = {
    "AE": {"RU": "ОАЭ", "AR": "الإمارات العربية المتحدة"},
    "AU": {"JA": "オーストラリア"},
    "AX": {"ES": "Islas Åland", "FR": "Îles Åland"},
    "BF": {"ES": "Burkina Faso"},
    "BN": {"EN": "Brunei", "ES": "Brunéi", "DE": "Brunei", "FR": "Brunei", "RU": "Бруней", "JA": "ブルネイ",
           "AR": "بروناي"},
    "BO": {"ZH": "玻利维亚"},
    "BQ": {"EN": "Caribbean Netherlands", "ES": "Caribe Neerlandés", "DE": "Karibische Niederlande",
           "FR": "Pays-Bas caribéens", "RU": "Карибские Нидерланды", "JA": "オランダ領カリブ", "ZH": "荷属加勒比区",
           "AR": "هولندا الكاريبية"},
    "BV": {"FR": "Île Bouvet"},
    "BW": {"ZH": "博茨瓦纳"},
    "BY": {"AR": "بيلاروس"},
    "CC": {"EN": "Cocos Islands", "ES": "Islas Cocos", "DE": "Kokosinseln", "FR": "Îles Cocos", "JA": "ココス諸島",
           "AR": "جزر كوكوس"},
    "CD": {"EN": "DR Congo", "ES": "RD del Congo", "DE": "DR Kongo", "FR": "RD du Congo", "RU": "ДР Конго",
           "JA": "コンゴ民主共和国", "ZH": "刚果（金）", "AR": "الكونغو الديمقراطية"},
    "CF": {"RU": "ЦАР"},
    "CG": {"ZH": "刚果（布）"},
    "CI": {"ES": "Costa de Marfil"},
    "CK": {"FR": "Îles Cook"},
    "CW": {"AR": "كوراساو"},
    "CX": {"DE": "Weihnachtsinsel", "FR": "Île Christmas", "AR": "جزيرة كريسماس"},
    "CZ": {"JA": "チェコ"},
    "DO": {"RU": "Доминиканская Республика"},
    "DZ": {"ES": "Argelia"},
    "ER": {"JA": "エリトリア"},
    "FK": {"EN": "Falkland Islands", "ES": "Islas Malvinas", "DE": "Falklandinseln", "FR": "Îles Malouines",
           "RU": "Фолклендские острова", "JA": "フォークランド諸島", "ZH": "福克兰群岛", "AR": "جزر فوكلاند"},
    "FM": {"EN": "Micronesia", "ES": "Micronesia", "DE": "Mikronesien", "FR": "Micronésie", "RU": "Микронезия",
           "JA": "ミクロネシア", "AR": "ميكرونيزيا"},
    "FO": {"FR": "Îles Féroé"},
    "GB": {"RU": "Великобритания", "JA": "イギリス"},
    "GE": {"JA": "ジョージア"},
    "GG": {"AR": "غيرنزي"},
    "GS": {"EN": "South Georgia", "ES": "Georgia del Sur", "DE": "Südgeorgien", "FR": "Géorgie du Sud",
           "RU": "Южная Георгия", "JA": "サウスジョージア", "ZH": "南乔治亚", "AR": "جورجيا الجنوبية"},
    "GT": {"ZH": "危地马拉"},
    "HM": {"EN": "Heard and McDonald Islands", "ES": "Islas Heard y McDonald", "FR": "Îles Heard-et-MacDonald",
           "RU": "Острова Херд и Макдональд", "JA": "ハード島・マクドナルド諸島", "ZH": "赫德岛和麦克唐纳群岛",
           "AR": "جزيرة هيرد وجزر ماكدونالد"},
    "HU": {"AR": "هنغاريا"},
    "IM": {"AR": "جزيرة مان"},
    "IO": {"ES": "Islas Chagos", "DE": "Chagos-Inseln", "FR": "Îles Chagos", "RU": "Острова Чагос", "JA": "英領インド洋地域",
           "AR": "جزر تشاغوس"},
    "IR": {"ES": "Irán", "FR": "Iran", "RU": "Иран", "JA": "イラン", "AR": "إيران"},
    "KG": {"JA": "キルギス", "ZH": "吉尔吉斯斯坦"},
    "KH": {"ZH": "柬埔寨"},
    "KM": {"ES": "Comoras"},
    "KP": {"ES": "Corea del Norte", "JA": "北朝鮮", "AR": "كوريا الشمالية"},
    "KR": {"ES": "Corea del Sur", "JA": "韓国", "AR": "كوريا الجنوبية"},
    "KY": {"FR": "Îles Caïmans"},
    "LA": {"ES": "Laos", "FR": "Laos", "RU": "Лаос", "JA": "ラオス", "AR": "لاوس"},
    "LC": {"ZH": "圣卢西亚"},
    "LT": {"AR": "ليتوانيا"},
    "MD": {"RU": "Молдова", "AR": "مولدوفا"},
    "ME": {"AR": "الجبل الأسود"},
    "MF": {"EN": "Saint Martin", "ES": "San Martín", "DE": "Saint-Martin", "FR": "Saint-Martin", "RU": "Сен-Мартен",
           "JA": "サン・マルタン", "AR": "سان مارتن"},
    "MK": {"JA": "北マケドニア"},
    "MN": {"JA": "モンゴル"},
    "MP": {"RU": "Северные Марианские о-ва"},
    "MT": {"ZH": "马耳他"},
    "NE": {"ES": "Níger"},
    "NF": {"FR": "Île Norfolk"},
    "PF": {"ZH": "法属波利尼西亚"},
    "PS": {"EN": "Palestine", "ES": "Palestina", "DE": "Palästina", "FR": "Palestine", "RU": "Палестина",
           "JA": "パレスチナ", "ZH": "巴勒斯坦", "AR": "فلسطين"},
    "RE": {"FR": "La Réunion"},
    "RS": {"AR": "صربيا"},
    "RU": {"EN": "Russia", "ES": "Rusia", "DE": "Russland", "FR": "Russie", "RU": "Россия", "JA": "ロシア",
           "AR": "روسيا"},
    "SB": {"FR": "Îles Salomon"},
    "SH": {"EN": "Saint Helena", "ES": "Santa Elena", "DE": "St. Helena", "FR": "Sainte-Hélène",
           "RU": "Остров Святой Елены", "JA": "セントヘレナ", "ZH": "圣赫勒拿", "AR": "سانت هيلينا"},
    "SM": {"ZH": "圣马力诺"},
    "SR": {"ES": "Surinam"},
    "SX": {"EN": "Sint Maarten", "ES": "Sint Maarten", "DE": "Sint Maarten", "FR": "Sint-Maarten",
           "RU": "Синт-Мартен", "JA": "シント・マールテン", "AR": "سينت مارتن"},
    "SY": {"ES": "Siria", "FR": "Syrie", "RU": "Сирия", "JA": "シリア", "AR": "سوريا"},
    "SZ": {"JA": "エスワティニ"},
    "TC": {"FR": "Îles Turques-et-Caïques", "RU": "Тёркс и Кайкос"},
    "TF": {"DE": "Französische Südgebiete", "RU": "Французские Южные земли"},
    "TN": {"ES": "Túnez"},
    "TR": {"ES": "Turquía", "FR": "Turquie", "RU": "Турция", "JA": "トルコ", "AR": "تركيا"},
    "TT": {"ZH": "特立尼达和多巴哥"},
    "UM": {"EN": "U.S. Outlying Islands", "ES": "Islas menores de EE. UU.", "DE": "Amerikanische Überseeinseln",
           "FR": "Îles mineures des États-Unis", "RU": "Внешние малые острова США", "JA": "合衆国領有小離島",
           "ZH": "美国本土外小岛屿", "AR": "جزر الولايات المتحدة النائية"},
    "US": {"RU": "США", "JA": "アメリカ"},
    "VA": {"EN": "Vatican City", "ES": "Ciudad del Vaticano", "DE": "Vatikanstadt", "FR": "Vatican", "RU": "Ватикан",
           "JA": "バチカン", "ZH": "梵蒂冈", "AR": "الفاتيكان"},
    "VC": {"JA": "セントビンセント・グレナディーン"},
    "VG": {"EN": "British Virgin Islands", "ES": "Islas Vírgenes Británicas", "RU": "Британские Виргинские о-ва",
           "AR": "جزر فيرجن البريطانية"},
    "VI": {"EN": "U.S. Virgin Islands", "ES": "Islas Vírgenes de EE. UU.", "FR": "Îles Vierges des États-Unis",
           "RU": "Американские Виргинские о-ва", "AR": "جزر فيرجن الأمريكية"},
}


# How a catalogue's names are written, mended for the tab. In Arabic "and" is joined to the word after it, so that a
# name on two lines does not leave it hanging at the end of the first; in Japanese the formal "及び" becomes the
# middle dot that the short names use.
SPELLING = {"AR": [(" و ", " و")], "JA": [("及び", "・")]}


class MissingName(Exception):
    pass


def translated(translations, english_names):
    """The translation of the first name that the catalogue holds."""
    for name in english_names:
        # gettext cannot tell a name it lacks from one that reads the same in both languages.
        if name in translations._catalog:
            return translations.gettext(name)
    raise MissingName(english_names[0])


def names_of(country, catalogues):
    code = country["alpha_2"]
    wanted = SHORT_NAMES.get(code, {})
    english = [name for name in (wanted.get("EN"), country.get("common_name"), country["name"]) if name]
    texts = {"EN": english[0]}
    for language, translations in catalogues.items():
        if language in wanted:
            texts[language] = wanted[language]
            continue
        try:
            name = translated(translations, english)
        except MissingName:
            raise MissingName(f"{code} in {language}") from None
        for old, new in SPELLING.get(language, []):
            name = name.replace(old, new)
        texts[language] = name
    return code, texts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--out", default=os.path.join(root, "assets", "lang", "countries.json"))
    args = parser.parse_args()
    try:
        with open(ISO_JSON, encoding="utf-8") as file:
            countries = json.load(file)["3166-1"]
        catalogues = {language: gettext.translation(DOMAIN, LOCALES, [name]) for language, name in LANGUAGES.items()}
    except OSError as error:
        sys.exit(f"{error}: the country names come from Debian's iso-codes package; install it and run this again")
    unknown = set(SHORT_NAMES) - {country["alpha_2"] for country in countries}
    if unknown:
        sys.exit(f"SHORT_NAMES names codes that iso-codes does not have: {', '.join(sorted(unknown))}")
    try:
        table = dict(names_of(country, catalogues) for country in countries)
    except MissingName as missing:
        sys.exit(f"the package has no name for {missing}; give one in SHORT_NAMES")
    table.update(EXTRA_CODES)
    texts = {KEY_PREFIX + code: table[code] for code in sorted(table)}
    with open(args.out, "w", encoding="utf-8") as file:
        json.dump(texts, file, ensure_ascii=False, indent=2)
        file.write("\n")


if __name__ == "__main__":
    main()
