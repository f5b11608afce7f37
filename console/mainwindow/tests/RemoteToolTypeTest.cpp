/*
 * Checks that tool names and types map both ways: ClientToolTypeOf turns a name into its type,
 * ClientToolName turns it back, and a name that matches none exactly becomes RemoteToolVorpa.
 */
#include <gtest/gtest.h>

#include "RemoteToolType.h"

TEST(RemoteToolType, PageNamesAndGateTypesAreOneTable)
{
    const std::pair<const char*, RemoteToolType> named[] = {
        {"XT800", RemoteToolXt800}, {"TeamViewer", RemoteToolTeamViewer},
        {"Vorpa", RemoteToolVorpa}, {"TightVnc", RemoteToolTightVnc},
    };
    for (const auto& [name, type] : named) {
        EXPECT_EQ(type, ClientToolTypeOf(name)) << name;
        EXPECT_STREQ(name, ClientToolName(type)) << name;
    }
    // Names are exact; anything else goes as Vorpa.
    for (const char* other : {"", "tightvnc", "TightVnc ", "Xt800", "3389"})
        EXPECT_EQ(RemoteToolVorpa, ClientToolTypeOf(other)) << other;
}
