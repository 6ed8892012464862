// The program definitions whose archives are copied, and their lookup by program id.
#include "ArcDefs.h"

#include <gtest/gtest.h>

TEST(ArcDefs, TwoDefinitionsFoundByProgramId) {
    BuildArcDefsList();
    BuildArcDefsList(); // building again does not add entries
    ASSERT_EQ(ArcDefsList.size(), 2u);
    EXPECT_EQ(ArcDefsList[0].Name, "Impedance");
    EXPECT_EQ(ArcDefsList[1].Name, "EddyCurrent");
    for (const TArcDefs& d : ArcDefsList) {
        EXPECT_EQ(d.ArchiveCount, 1);
        EXPECT_EQ(d.ArchiveNumbers[0], 2);
        EXPECT_EQ(d.Stores[0], nullptr);
    }
    EXPECT_EQ(FindArcDefs(32), 0u);
    EXPECT_EQ(FindArcDefs(33), 1u);
    EXPECT_EQ(FindArcDefs(40), ArcDefsList.size()) << "no definition: one past the last";
}
