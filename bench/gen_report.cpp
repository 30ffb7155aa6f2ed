// Writes a large synthetic name-list report for the benchmarks, in the
// Family Roots or the PAF layout or as a GEDCOM file, with CR LF line ends. The same seed gives
// the same bytes. Prints how many names a reader should extract from it, so
// a run can be checked without a second implementation.
//
//   trevanox-gen-report fr|paf|gedcom|tree OUT [--names N] [--bytes B] [--seed S]
//                       [--romanized PER-MILLE]
//
// Writing stops once both at least N names and at least B bytes are out.
// `tree` is a GEDCOM family tree of 2,000 people of many lands, written
// again and again (new record numbers each time) as a large file is made
// of a real tree: Latin, accented Latin, Cyrillic, Greek and CJK surnames,
// of which --romanized per mille (default 100) need romanizing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace trevanox {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr char kCtrlZ = 26;

// splitmix64: fast, and good enough to shuffle word lists.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // 0 to n - 1.
  std::uint32_t below(std::uint32_t n) {
    return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32);
  }
  // True with a chance of per-mille / 1000.
  bool chance(std::uint32_t perMille) { return below(1000) < perMille; }
  template <std::size_t N>
  std::string_view pick(const std::string_view (&words)[N]) {
    return words[below(N)];
  }

 private:
  std::uint64_t state_;
};

constexpr std::string_view kSurnames[] = {
    "SMITH",    "JOHNSON",    "WILLIAMS", "BROWN",   "JONES",     "MILLER",   "DAVIS",    "GARCIA",
    "WILSON",   "ANDERSON",   "TAYLOR",   "THOMAS",  "MOORE",     "JACKSON",  "MARTIN",   "LEE",
    "THOMPSON", "WHITE",      "HARRIS",   "CLARK",   "LEWIS",     "ROBINSON", "WALKER",   "YOUNG",
    "ALLEN",    "KING",       "WRIGHT",   "SCOTT",   "HILL",      "GREEN",    "ADAMS",    "BAKER",
    "NELSON",   "CARTER",     "MITCHELL", "ROBERTS", "TURNER",    "PHILLIPS", "CAMPBELL", "PARKER",
    "EVANS",    "EDWARDS",    "COLLINS",  "STEWART", "MORRIS",    "MURPHY",   "COOK",     "ROGERS",
    "PETERSON", "COOPER",     "REED",     "BAILEY",  "BELL",      "KELLY",    "HOWARD",   "WARD",
    "COX",      "RICHARDSON", "WOOD",     "WATSON",  "BROOKS",    "BENNETT",  "GRAY",     "HUGHES",
    "PRICE",    "SANDERS",    "MEYER",    "SCHMIDT", "SCHNEIDER", "FISCHER",  "WEBER",    "BECKER",
    "HOFFMANN", "KOCH",       "OLSEN",    "HANSEN",  "LARSEN",    "NIELSEN",  "DUBOIS",   "LAMBERT",
    "MOREAU",   "FOURNIER",   "ROSSI",    "BIANCHI",
};

// Surnames that carry the characters correction looks for.
constexpr std::string_view kOddSurnames[] = {
    "VAN DER BERG",  "DE LA CRUZ",      "MAC DONALD", "ST JOHN",
    "SMITH (JONES)", "MILLER (MULLER)", "?",          "BROWN?",
    "WH?TE",         "HANS^EN",         "MEYER^",     "MILLER/MUELLER",
    "O/BRIEN",       "SCHMIDT/SMITH",   "(UNKNOWN)",  "DAVIS Jr",
    "LEE Sr",        "VON ?",
};

constexpr std::string_view kGivenNames[] = {
    "John",      "Mary",     "William",  "Elizabeth", "James",   "Sarah",  "George",
    "Anna",      "Thomas",   "Margaret", "Charles",   "Jane",    "Henry",  "Catherine",
    "Joseph",    "Ann",      "Samuel",   "Martha",    "David",   "Susan",  "Robert",
    "Emma",      "Edward",   "Alice",    "Peter",     "Ellen",   "Johann", "Maria",
    "Friedrich", "Karoline", "Hans",     "Kirsten",   "Pierre",  "Marie",  "Giovanni",
    "Lucia",     "Jacob",    "Hannah",   "Isaac",     "Rebecca", "Ole",    "Ingrid",
};

constexpr std::string_view kPlaces[] = {
    "Boston",    "Salem, MA", "York",       "Bristol", "Dublin", "Cork",   "Oslo",     "Bergen",
    "Hamburg",   "Bremen",    "Lyon",       "Paris",   "Genoa",  "Milan",  "Richmond", "Charleston",
    "Provo, UT", "Ogden",     "Albany, NY", "Cardiff", "Leeds",  "Aarhus", "Ribe",     "Utrecht",
};

// The output goes out through one large buffer.
class Output {
 public:
  explicit Output(std::FILE* file) : file_(file) { buffer_.reserve(kFlushAt + 8192); }
  ~Output() { flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void put(std::string_view text) { buffer_.append(text); }
  void put(char c) { buffer_.push_back(c); }
  // Spaces up to the column (counted from the line's start), at least one.
  void padTo(std::size_t column) {
    const std::size_t length = buffer_.size() - lineStart_;
    buffer_.append(length < column ? column - length : 1, ' ');
  }
  void number(std::uint64_t value, int width) {
    char text[24];
    const int n =
        std::snprintf(text, sizeof text, "%*llu", width, static_cast<unsigned long long>(value));
    buffer_.append(text, static_cast<std::size_t>(n));
  }
  void endLine() {
    buffer_.append(kCrLf);
    bytes_ += buffer_.size() - lineStart_;
    if (buffer_.size() >= kFlushAt) {
      flush();
    }
    lineStart_ = buffer_.size();
  }
  void line(std::string_view text) {
    put(text);
    endLine();
  }
  void flush() {
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      std::perror("trevanox-gen-report: write");
      std::exit(1);
    }
    buffer_.clear();
    lineStart_ = 0;
  }
  std::uint64_t bytes() const { return bytes_; }

 private:
  static constexpr std::size_t kFlushAt = 1 << 20;
  std::FILE* file_;
  std::string buffer_;
  std::size_t lineStart_ = 0;
  std::uint64_t bytes_ = 0;  // bytes of complete lines
};

struct Goal {
  std::uint64_t names = 1000000;
  std::uint64_t bytes = 40000000;
  bool reached(std::uint64_t names_out, std::uint64_t bytes_out) const {
    return names_out >= names && bytes_out >= bytes;
  }
};

void putSurname(Output& out, Random& random) {
  out.put(random.chance(60) ? random.pick(kOddSurnames) : random.pick(kSurnames));
}

void putGivenNames(Output& out, Random& random) {
  const std::uint32_t count = random.chance(250) ? 2 + random.below(2) : 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i != 0) {
      out.put(' ');
    }
    out.put(random.pick(kGivenNames));
  }
}

// Family Roots: a 7-column record number, then the name up to the first
// comma; page headers, blank lines and a few odd lines in between.
std::uint64_t writeFamilyRoots(Output& out, Random& random, const Goal& goal) {
  std::uint64_t names = 0;
  std::uint64_t record = 0;
  std::uint64_t page = 0;
  while (!goal.reached(names, out.bytes())) {
    ++page;
    // The header lines hold no comma, so they carry no name.
    out.put('\f');
    out.put("Family Roots Name List        Page ");
    out.number(page, 1);
    out.endLine();
    out.line("   ID#  Name                      Born  Place");
    out.line("");
    for (int i = 0; i < 56; ++i) {
      const std::uint32_t roll = random.below(1000);
      if (roll < 15) {
        out.line("");
        continue;
      }
      if (roll < 17) {
        // The comma lies in the skipped columns: the rest of the line is the name.
        out.put("12,");
        out.number(random.below(10000), 4);
        out.put(" ODD, Line  1900  Here");
        out.endLine();
        ++names;
        continue;
      }
      if (roll < 19) {
        // The first comma is the 8th character: an empty name, nothing added.
        out.number(random.below(10000000), 7);
        out.put(", nobody");
        out.endLine();
        continue;
      }
      if (roll < 21) {
        out.line(random.chance(500) ? "a,b" : "      ,");  // shorter than 8 characters
        continue;
      }
      if (roll < 30) {
        out.line("   Continued    --    see next page");  // no comma
        continue;
      }
      record = record % 9999999 + 1;
      out.number(record, 7);
      out.put("  ");
      putSurname(out, random);
      if (random.chance(40)) {
        out.put(std::string_view("   ", 1 + random.below(3)));  // kept as part of the name
      }
      out.put(", ");
      if (!random.chance(30)) {
        putGivenNames(out, random);
      }
      out.padTo(28);
      out.number(1700 + random.below(250), 4);
      out.put("  ");
      out.put(random.pick(kPlaces));
      out.endLine();
      ++names;
    }
  }
  out.put(kCtrlZ);
  return names;
}

// PAF: a lead-in closed by a dash line, name lines whose name ends at two
// spaces in a row, dash blocks as page breaks, and a blank end line.
std::uint64_t writePaf(Output& out, Random& random, const Goal& goal) {
  out.line("                 Name List");
  out.line("     Personal Ancestral File  -  sorted by surname");
  out.line("");
  out.line("Name                               Birth  Place");
  out.line("------------------------------------------------------------");
  std::uint64_t names = 0;
  std::uint64_t page = 1;
  while (!goal.reached(names, out.bytes())) {
    for (int i = 0; i < 60; ++i) {
      const std::uint32_t leading = random.chance(100) ? 1 + random.below(4) : 0;
      out.put(std::string_view("    ", leading));
      putSurname(out, random);
      out.put(", ");
      putGivenNames(out, random);
      const std::uint32_t roll = random.below(1000);
      if (roll < 20) {
        // No two spaces in a row: the whole line is the name.
        out.put(' ');
        out.number(1700 + random.below(250), 4);
        out.put(" ");
        out.put(random.pick(kPlaces));
      } else if (roll < 30) {
        out.put(' ');  // a single trailing space stays with the name
      } else {
        out.padTo(28);
        out.put(' ');
        out.number(1700 + random.below(250), 4);
        out.put("  ");
        out.put(random.pick(kPlaces));
      }
      out.endLine();
      ++names;
    }
    // Page break: an indented dash line opens the block (now and then one
    // in column 1), and only a dash in column 1 closes it.
    ++page;
    out.line(random.chance(800) ? "   -------------------------------------------------"
                                : "-------------------------------------------------");
    out.line("");
    out.put("                 Name List                    Page ");
    out.number(page, 1);
    out.endLine();
    out.line("");
    out.line("  SKIPPED, Inside  1900  Block");
    out.line("Name                               Birth  Place");
    out.line("------------------------------------------------------------");
  }
  out.line("");
  // Past the end line: never read.
  out.line("Total names listed:  many");
  out.line("NOT, Read  1900  Anywhere");
  out.line("-----");
  out.line("NOR, This");
  out.put(kCtrlZ);
  return names;
}

// GEDCOM: a header, individuals as a genealogy program exports them (a
// NAME with its GIVN and SURN, events, family links; now and then a second
// NAME, a NAME without slashes, a CONC, a UTF-8 surname), families and a
// source between them, and the trailer.
std::uint64_t writeGedcom(Output& out, Random& random, const Goal& goal) {
  out.line("0 HEAD");
  out.line("1 SOUR TREVANOX-BENCH");
  out.line("2 VERS 1.0");
  out.line("2 NAME Benchmark");
  out.line("1 GEDC");
  out.line("2 VERS 5.5.1");
  out.line("2 FORM LINEAGE-LINKED");
  out.line("1 CHAR UTF-8");
  out.line("0 @S1@ SOUR");
  out.line("1 TITL Parish registers");
  out.line("1 NAME Not a person");
  std::uint64_t names = 0;
  std::uint64_t person = 0;
  while (!goal.reached(names, out.bytes())) {
    ++person;
    out.put("0 @I");
    out.number(person, 1);
    out.put("@ INDI");
    out.endLine();
    const std::uint32_t roll = random.below(1000);
    std::string_view surname = random.pick(kSurnames);
    if (roll < 5) {
      surname = "M\xC3\x9CLLER";  // spelled in code page 437 as M, 154, LLER
    } else if (roll < 40) {
      surname = random.chance(500) ? "VAN DER BERG" : "DE LA CRUZ";
    }
    out.put("1 NAME ");
    putGivenNames(out, random);
    if (roll >= 40 && roll < 50) {
      out.endLine();  // no slashes: the SURN gives the name
    } else if (roll >= 50 && roll < 55) {
      out.put(" /");
      out.put(surname.substr(0, 2));
      out.endLine();
      out.put("2 CONC ");
      out.put(surname.substr(2));
      out.put("/");
      out.endLine();
    } else {
      out.put(" /");
      out.put(surname);
      out.put("/");
      out.endLine();
    }
    out.put("2 GIVN ");
    putGivenNames(out, random);
    out.endLine();
    out.put("2 SURN ");
    out.put(surname);
    out.endLine();
    ++names;
    out.put(random.chance(500) ? "1 SEX M" : "1 SEX F");
    out.endLine();
    out.line("1 BIRT");
    out.put("2 DATE ");
    out.number(1 + random.below(28), 1);
    out.put(" MAR ");
    out.number(1700 + random.below(250), 4);
    out.endLine();
    out.put("2 PLAC ");
    out.put(random.pick(kPlaces));
    out.endLine();
    if (random.chance(300)) {
      out.line("1 DEAT Y");
    }
    if (random.chance(150)) {
      out.put("1 NAME ");
      putGivenNames(out, random);
      out.put(" /");
      out.put(random.pick(kSurnames));
      out.put("/");
      out.endLine();
      out.line("2 TYPE married");
      ++names;
    }
    out.put("1 FAMC @F");
    out.number(person / 3 + 1, 1);
    out.put("@");
    out.endLine();
    if (person % 3 == 0) {
      out.put("0 @F");
      out.number(person / 3, 1);
      out.put("@ FAM");
      out.endLine();
      out.put("1 HUSB @I");
      out.number(person - 2, 1);
      out.put("@");
      out.endLine();
      out.line("1 MARR");
    }
  }
  out.line("0 TRLR");
  return names;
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
}  // namespace trevanox

int main(int argc, char** argv) { return trevanox::run(argc, argv); }
