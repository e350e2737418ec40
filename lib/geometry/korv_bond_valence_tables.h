// korv_bond_valence_tables: the compiled-in ion, BVEL cation, bond-valence pair and
// soft bond-valence pair tables with their anion list and references.
#pragma once
