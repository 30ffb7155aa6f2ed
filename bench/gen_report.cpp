// Writes a large synthetic name-list report for the benchmarks, in the
// Family Roots or the PAF layout or as a GEDCOM file, with CR LF line ends. The same seed gives
// the same bytes. Prints how many names a reader should extract from it, so
// a run can be checked without a second implementation.
//
//   trevanox-gen-report fr|paf|gedcom|tree OUT [--names N] [--bytes B] [--seed S]
//                       [--romanized PER-MILLE]
// `tree` is a GEDCOM family tree of 2,000 people of many lands, written
// again and again (new record numbers each time) as a large file is made
// of a real tree: Latin, accented Latin, Cyrillic, Greek and CJK surnames,
// of which --romanized per mille (default 100) need romanizing.
//
// Writing stops once both at least N names and at least B bytes are out.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "report_generator.hpp"

namespace trevanox::bench {
namespace {

std::uint64_t parseCount(const char* text) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  std::uint64_t scale = 1;
  if (end != nullptr && (*end == 'k' || *end == 'K')) {
    scale = 1000, ++end;
  } else if (end != nullptr && (*end == 'M' || *end == 'm')) {
    scale = 1000000, ++end;
  } else if (end != nullptr && (*end == 'G' || *end == 'g')) {
    scale = 1000000000, ++end;
  }
  if (end == text || *end != '\0') {
    std::fprintf(stderr, "trevanox-gen-report: not a count: %s\n", text);
    std::exit(2);
  }
  return value * scale;
}

// Surnames of a tree of many lands, in UTF-8. Code page 437 holds these
// as they are (accented Latin letters included).
constexpr std::string_view kAccentedSurnames[] = {
    "Müller", "Béranger", "Gómez",  "Núñez",          "Jäger",  "Åström", "Schröder", "Lefèvre",
    "Böhm",   "Peña",     "Ibáñez", "Lefèvre-Müller", "Öztürk", "Çelik",  "Fröhlich", "Gauß",
};
// These need romanizing: scripts and letters code page 437 lacks.
constexpr std::string_view kCyrillicSurnames[] = {
    "Иванов",  "Смирнов", "Кузнецов", "Попов",    "Соколов",  "Лебедев",  "Козлов",
    "Новиков", "Морозов", "Петров",   "Волков",   "Соловьёв", "Васильев", "Зайцев",
    "Яковлев", "Хрущёв",  "Цветков",  "Шевченко", "Жуков",    "Черных",   "Юрьев",
};
constexpr std::string_view kGreekSurnames[] = {
    "Παπαδόπουλος", "Γεωργίου", "Οικονόμου", "Παπαδάκης", "Βλάχος", "Καραγιάννης", "Νικολάου",
};
constexpr std::string_view kCjkSurnames[] = {
    "王", "李", "张", "刘", "陈", "山田", "佐藤", "鈴木", "田中", "김", "이", "박",
};
constexpr std::string_view kLatinRomanizedSurnames[] = {
    "Wałęsa", "Dvořák", "Yılmaz", "Nguyễn", "Šimek", "Kowalczyk-Michałowska",
};

// One person's surname of a tree whose romanized per mille need romanizing:
// of those, Cyrillic half, Greek a fifth, CJK a fifth, Latin letters code
// page 437 lacks the rest; of the others 12 % accented.
std::string_view treeSurname(Random& random, std::uint32_t romanized) {
  if (random.below(1000) < romanized) {
    const std::uint32_t roll = random.below(10);
    if (roll < 5) return random.pick(kCyrillicSurnames);
    if (roll < 7) return random.pick(kGreekSurnames);
    if (roll < 9) return random.pick(kCjkSurnames);
    return random.pick(kLatinRomanizedSurnames);
  }
  return random.chance(120) ? random.pick(kAccentedSurnames) : random.pick(kSurnames);
}

struct TreePerson {
  std::string given;
  std::string_view surname;
  std::string_view place;
  std::uint32_t born;
  bool male;
  bool married;  // a second NAME, of the spouse's family
  std::string_view marriedName;
};

// A tree as Gramps writes its example: 2,000 people in families of three,
// each with a birth, a place, now and then a death and a married name,
// written until the goal is reached; each pass renumbers the records.
std::uint64_t writeTree(Output& out, Random& random, const Goal& goal, std::uint32_t romanized) {
  constexpr std::uint32_t kPeople = 2000;
  std::vector<TreePerson> people;
  people.reserve(kPeople);
  for (std::uint32_t i = 0; i < kPeople; ++i) {
    TreePerson person;
    const std::uint32_t count = random.chance(250) ? 2 : 1;
    for (std::uint32_t k = 0; k < count; ++k) {
      if (k != 0) person.given += ' ';
      person.given += random.pick(kGivenNames);
    }
    person.surname = treeSurname(random, romanized);
    person.place = random.pick(kPlaces);
    person.born = 1700 + random.below(250);
    person.male = random.chance(500);
    person.married = !person.male && random.chance(300);
    person.marriedName = treeSurname(random, romanized);
    people.push_back(std::move(person));
  }
  out.line("0 HEAD");
  out.line("1 SOUR Gramps");
  out.line("2 VERS 5.1.6");
  out.line("2 NAME Gramps");
  out.line("1 GEDC");
  out.line("2 VERS 5.5.1");
  out.line("2 FORM LINEAGE-LINKED");
  out.line("1 CHAR UTF-8");
  out.line("1 LANG English");
  std::uint64_t names = 0;
  std::uint64_t record = 0;
  while (!goal.reached(names, out.bytes())) {
    const std::uint64_t first = record;
    for (const TreePerson& person : people) {
      ++record;
      out.put("0 @I");
      out.number(record, 1);
      out.put("@ INDI");
      out.endLine();
      out.put("1 NAME ");
      out.put(person.given);
      out.put(" /");
      out.put(person.surname);
      out.put("/");
      out.endLine();
      out.put("2 GIVN ");
      out.put(person.given);
      out.endLine();
      out.put("2 SURN ");
      out.put(person.surname);
      out.endLine();
      ++names;
      if (person.married) {
        out.put("1 NAME ");
        out.put(person.given);
        out.put(" /");
        out.put(person.marriedName);
        out.put("/");
        out.endLine();
        out.line("2 TYPE married");
        ++names;
      }
      out.line(person.male ? "1 SEX M" : "1 SEX F");
      out.line("1 BIRT");
      out.put("2 DATE ");
      out.number(person.born, 4);
      out.endLine();
      out.put("2 PLAC ");
      out.put(person.place);
      out.endLine();
      out.put("1 FAMC @F");
      out.number((record - first - 1) / 3 + 1 + first, 1);
      out.put("@");
      out.endLine();
      out.line("1 CHAN");
      out.line("2 DATE 24 DEC 2026");
    }
    for (std::uint64_t family = first / 3 + 1; family <= record / 3; ++family) {
      out.put("0 @F");
      out.number(family, 1);
      out.put("@ FAM");
      out.endLine();
      out.put("1 HUSB @I");
      out.number(family * 3 - 2, 1);
      out.put("@");
      out.endLine();
      out.put("1 WIFE @I");
      out.number(family * 3 - 1, 1);
      out.put("@");
      out.endLine();
      out.line("1 MARR");
    }
  }
  out.line("0 TRLR");
  return names;
}

int run(int argc, char** argv) {
  const bool tree = argc >= 2 && std::strcmp(argv[1], "tree") == 0;
  const bool gedcom = tree || (argc >= 2 && std::strcmp(argv[1], "gedcom") == 0);
  if (argc < 3 ||
      (std::strcmp(argv[1], "fr") != 0 && std::strcmp(argv[1], "paf") != 0 && !gedcom)) {
    std::fprintf(stderr,
                 "usage: trevanox-gen-report fr|paf|gedcom|tree OUT [--names N] [--bytes B] "
                 "[--seed S] [--romanized PER-MILLE]\n");
    return 2;
  }
  Goal goal;
  std::uint64_t seed = 1;
  std::uint64_t romanized = 100;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--names") == 0) {
      goal.names = parseCount(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--bytes") == 0) {
      goal.bytes = parseCount(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--seed") == 0) {
      seed = parseCount(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--romanized") == 0) {
      romanized = std::min<std::uint64_t>(parseCount(argv[i + 1]), 1000);
    } else {
      std::fprintf(stderr, "trevanox-gen-report: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (argc % 2 == 0) {
    std::fprintf(stderr, "trevanox-gen-report: option %s needs a value\n", argv[argc - 1]);
    return 2;
  }
  std::FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  std::uint64_t names = 0;
  std::uint64_t bytes = 0;
  {
    Output out(file);
    Random random(seed);
    if (tree) {
      names = writeTree(out, random, goal, static_cast<std::uint32_t>(romanized));
    } else if (gedcom) {
      names = writeGedcom(out, random, goal);
    } else {
      names = std::strcmp(argv[1], "fr") == 0 ? writeFamilyRoots(out, random, goal)
                                              : writePaf(out, random, goal);
    }
    out.flush();
    bytes = out.bytes() + (gedcom ? 0 : 1);  // the closing Ctrl-Z
  }
  if (std::fclose(file) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  std::printf("names=%llu bytes=%llu\n", static_cast<unsigned long long>(names),
              static_cast<unsigned long long>(bytes));
  return 0;
}

}  // namespace
}  // namespace trevanox::bench

int main(int argc, char** argv) { return trevanox::bench::run(argc, argv); }
