// The embark model's name tables and rolls.
#include "state/embark.hpp"

namespace qm {

// A roll picks by index, so the order and number of entries decide which name a given generator
// state yields. Some names stand here more than once, Rowan three times for one, and each copy is
// an index of its own that a roll can land on. The size is repeated in the header and must change
// with the list: too many entries do not compile, while too few would leave empty names at the
// end.
const std::array<std::string_view, 223> kFirstNames{
    "Ash", "Rowan", "Sage", "Quinn", "Avery", "Emery", "Ellis", "Blake", "Jordan", "Casey", "Morgan",
    "Taylor", "Sky", "Riley", "Adrian", "Devon", "Harper", "Phoenix", "River", "Micah", "Jules", "Lane",
    "Dakota", "Indigo", "Reese", "Spencer", "Shiloh", "Sydney", "Marlow", "Arden", "Blair", "Lennox", "Cam",
    "Drew", "Caden", "Finley", "Justice", "Lee", "Rowan", "Tatum", "Ellis", "Avery", "Zephyr", "Remy",
    "Jesse", "Salem", "Oak", "Teagan", "Gray", "Sterling", "Kit", "Wren", "Aspen", "Jules", "Arden", "Sage",
    "Quinn", "Lior", "Blaine", "Paris", "Ellis", "Darcy", "Tobi", "Ira", "Lake", "Indigo", "Bailey", "Hollis",
    "River", "Sloane", "Jude", "Winter", "August", "Kieran", "Remi", "Fallon", "Devon", "Lior", "Cove",
    "Rowan", "Emery", "Lyric", "Phoenix", "Aspen", "Riley", "Maris", "Blaise", "Shai", "Noa", "Fin", "Rain",
    "Riven", "Onyx", "True", "Kestrel", "Vega", "Lux", "Ember", "Elan", "Cedar", "Aveline", "Clervin",
    "Mérose", "Jasvel", "Alouet", "Fabriceau", "Raimondine", "Lorive", "Désalin", "Marcelineau", "Joivette",
    "Laucien", "Esmoré", "Théolène", "Brisette", "Carivon", "Jonivère", "Véranne", "Florianeau", "Nicaule",
    "Sévien", "Claurette", "Dauvric", "Jolivette", "Franquelin", "Aubéra", "Célorine", "Réaline", "Ludivelle",
    "Thivon", "Amarelle", "Graviel", "Léonnais", "Rochanne", "Berthelot", "Florivan", "Carielle", "Manivon",
    "Alphéric", "Nivelle", "Joivine", "Valthier", "Rénol", "Philaurie", "Aimose", "Calixelle", "Maviane",
    "Stéphor", "Launette", "Chariveau", "Élvine", "Montrelle", "Gaubric", "Lérissa", "Nauvette", "Bérenval",
    "Sévianne", "Corivon", "Trésille", "Domaric", "Vauvine", "Josquinel", "Alvernée", "Cléviane", "Dufrane",
    "Rouselle", "Flaurine", "Jovence", "Marisette", "Thauvric", "Livandré", "Blandivon", "Aurélisse",
    "Véronnel", "Théodel", "Alphorien", "Niclaure", "Josivon", "Mavilette", "Réalon", "Plassine", "Avrelot",
    "Domélie", "Claurisse", "Philéon", "Bernicel", "Jéranise", "Gauvric", "Elvais", "Rémaric", "Mélovin",
    "Althenne", "Jordalise", "Malorine", "Luthien", "Carlenne", "Jonelise", "Brisianne", "Thibérine",
    "Calivon", "Florianne", "Josquelle", "Rémilan", "Aubrienne", "Nicolaï", "Marvette", "Laurivel",
    "Séraphielle", "Gabreon", "Florevel", "Tresanne", "Nicovelle", "Aubérion", "Marivonne", "Cléoline",
    "Josceline", "Rémiville", "Florianis", "Bélisonne", "Marcivelle", "Thauvion", "Célestaux", "Jorivaine",
};

// Drawn apart from the first names, so any pairing of the two tables can come up. The same rule
// holds for the size: a missing entry would become an empty last name.
const std::array<std::string_view, 123> kLastNames{
    "Beaucart", "Larivoix", "Trenoux", "Fougereau", "Dumarchais", "Chaveneau", "Bressac", "Gauvierre",
    "Lafloque", "Duvalier", "Montreuil", "Charbois", "Perisseau", "Dubrisse", "Favreau", "Chalouette",
    "Lamagnon", "Belriche", "Vandremont", "Corbelette", "Saint-Lavoix", "Brifleur", "Lavolette", "Tremagne",
    "Fontireau", "Boismagnon", "Clairvigne", "Mersault", "Laperron", "Dugravet", "Vallandais", "Mariveau",
    "Bourliac", "Desorieux", "Vautremont", "Lacrochet", "Cassevert", "Joliot", "Proulain", "Mansette",
    "Lafrayelle", "Durameau", "Garniveau", "Bouvrain", "Delouvre", "Maisonne", "Pelavoix", "Clauvierre",
    "Rochevert", "Fremonté", "Saint-Berlay", "Trochefort", "Lavarcelle", "Carouet", "Mirevoix", "Beaufortin",
    "Donrivage", "Plassonnet", "Challouet", "Lascarmont", "Jouveneau", "Mourivelle", "Tourvigne", "Carmiche",
    "Favière", "Montenais", "Laquelin", "Rivassac", "Portiveau", "Griveau", "Saint-Baloy", "Bontrielle",
    "Ferrivaux", "Deloquet", "Meriveau", "Fontlance", "Lavirret", "Brisavelle", "Rainsault", "Javremont",
    "Parlinet", "Couvertin", "Donvelle", "Malseray", "Lancrisse", "Plaisiveau", "Brisonnet", "Villarnoux",
    "Charabert", "Dufonsec", "Lafrevois", "Moulianne", "Prouchard", "Valtrisse", "Cortemagne", "Durivolet",
    "Chanteroux", "Roisbel", "Belrivaux", "Saint-Lorion", "Lafontesse", "Dumarvaix", "Monteclaire",
    "Chauvrisset", "Bellemont", "Laviolaix", "Boucharvelle", "Tremblanchet", "Joliclaude", "Desjarvelle",
    "Champagnais", "Villemarceau", "Couturivon", "Lafortisse", "Beausolaine", "Saint-Pierrault",
    "Gaudrivelle", "Pelletimont", "Monteclavier", "Beaurivette", "Saint-Morgault", "Delamarcel",
    "Fontebresse",
};

// The accented letters take more than one byte in UTF-8, so a name's size() can be larger than the
// number of letters it shows.
const std::array<std::string_view, 50> kIslandNames{
    "Brumeveil", "Lac-Serein", "Île-Moraine", "Rocheclaire", "Baie-Dormante", "Val-Couronne", "Fleurival",
    "Mont-Brisant", "Criquelune", "Havresombre", "Anse-Céleste", "Pointe-Érable", "Cap-Luisant", "Griselac",
    "Dormevaux", "Bois-Paisible", "Clairerive", "Île-Sauverne", "Porteclaire", "Val-Brumeux", "Anse-Dorée",
    "Roche-Vaillante", "Île-Velouise", "Belvédère", "Chantebrume", "Havre-Lointain", "Crique-Ardente",
    "Mont-Sérénol", "Lac-Oubli", "Île-Cendrine", "Pointe-Sauvage", "Baie-Fleurie", "Cap-Brumaire",
    "Val-Ancien", "Roche-Silence", "Île-Tonnerre", "Anse-Pâloise", "Bois-Marée", "Clairebrume",
    "Havre-Roselin", "Crique-Mousse", "Mont-Veilleur", "Lac-Émbraise", "Île-Mésange", "Pointe-Givrée",
    "Baie-Chardon", "Cap-Errant", "Val-Fontaine", "Roche-Marin", "Île-Boréale",
};

// No cell is listed twice, and roll_title_splash counts on that: it draws distinct indices and
// does not compare the cells themselves.
const std::array<Cell, 19> kTitleSplashCells{{{4, 1},
                                              {4, 2},
                                              {7, 2},
                                              {10, 1},
                                              {14, 2},
                                              {19, 1},
                                              {16, 1},
                                              {16, 2},
                                              {17, 1},
                                              {16, 3},
                                              {24, 1},
                                              {29, 1},
                                              {10, 20},
                                              {7, 4},
                                              {22, 3},
                                              {26, 3},
                                              {28, 1},
                                              {1, 2},
                                              {1, 3}}};

// Takes three draws from `rng` in a fixed order: first name, last name, appearance. Reordering
// them would give other colonists for the same generator state.
ColonistInput ColonistInput::random(Pcg32& rng) {
  ColonistInput c;
  c.first_name = kFirstNames[rng.index_below(kFirstNames.size())];
  c.last_name = kLastNames[rng.index_below(kLastNames.size())];
  // An index from 0 to 34, which appearance_cell turns into columns 10 to 14 and rows 1 to 7.
  c.appearance = rng.index_below(kAppearanceCount);
  return c;
}

std::string roll_island_name(Pcg32& rng) { return std::string(kIslandNames[rng.index_below(kIslandNames.size())]); }

// Uses ten draws: one for the island, then three for each of the three colonists in array order.
// Nothing compares the colonists, so two may share a name or an appearance.
EmbarkState roll_embark(Pcg32& rng) {
  EmbarkState e;
  e.island_name = roll_island_name(rng);
  for (auto& c : e.colonists) c = ColonistInput::random(rng);
  return e;
}

// Appearances fill the sheet in rows of five from cell (10, 1). Appearance 7 has remainder 2 and
// quotient 1, so it sits at (12, 2). The range is not checked: 35 would give (10, 8), one row past
// the last appearance.
Cell appearance_cell(uint32_t appearance) { return {10 + appearance % 5, 1 + appearance / 5}; }

// Shuffles the indices of the whole table and takes the first six, so no cell comes twice and no
// draw has to be repeated. Each call uses 18 draws, whatever they turn out to be.
std::array<Cell, 6> roll_title_splash(Pcg32& rng) {
  std::array<uint32_t, kTitleSplashCells.size()> order{};
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // Runs from the last index down and swaps each place with one at or before it; i + 1 lets a
  // place keep its own value. It ends at 1 because place 0 has nothing left to swap with, and an
  // unsigned i would never fail a test against 0.
  for (uint32_t i = static_cast<uint32_t>(order.size()) - 1; i >= 1; --i) {
    std::swap(order[i], order[rng.index_below(i + 1)]);
  }
  std::array<Cell, 6> cells{};
  // If the shuffled order begins 3, 0, the first two cells are (10, 1) and (4, 1).
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = kTitleSplashCells[order[i]];
  return cells;
}

// Works on its own copy of the roll and overwrites what the message states; whatever is not
// overwritten stays as rolled.
EmbarkState embark_sent(const msg::InitializeNewPlayer& sent, EmbarkState rolled) {
  rolled.island_name = sent.island_name;
  // Bounded by both lists: with one colonist sent, the second and third stay as rolled, and
  // colonists sent beyond the third are ignored.
  for (size_t i = 0; i < rolled.colonists.size() && i < sent.colonists.size(); ++i) {
    const ColonistSetup& c = sent.colonists[i];
    ColonistInput& shown = rolled.colonists[i];
    shown.first_name = c.name_first;
    shown.last_name = c.name_last;
    // Inverts appearance_cell by trying every appearance. The 35 cells differ, so at most one
    // matches: (12, 2) gives 7. With no match the rolled appearance stays, though the names above
    // are already the sent ones.
    for (uint32_t a = 0; a < kAppearanceCount; ++a) {
      if (appearance_cell(a) == Cell{c.sprite_x, c.sprite_y}) shown.appearance = a;
    }
  }
  return rolled;
}

}  // namespace qm
