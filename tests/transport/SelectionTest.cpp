/*
 * Tables of names drive free functions that pick a transport: one set goes from a comms type to a
 * transport class, the other from a resource name to its comms type, class and port number. Each
 * expectation prints its input, so a failing row names itself.
 */
#include "driverlib/transport/VisaTxRX.h"
#include "driverlib/transport/TransportSelection.h"

#include <gtest/gtest.h>

TEST(TransportSelection, CommsTypeChoosesTheClassLetterCaseCounting)
{
    // RS232 wins where both words occur, and the match may lie inside longer text ("xIEEEx"), but
    // lower case "ieee" falls back to CRS232.
    const std::pair<const char*, const char*> table[] = {
        {"RS232", "CRS232"}, {"IEEE", "CIEEE"},  {"IEEE RS232", "CRS232"}, {"ieee", "CRS232"},
        {"", "CRS232"},      {"GPIB", "CRS232"}, {"xIEEEx", "CIEEE"},      {"rs232", "CRS232"}};
    for (const auto& [type, cls] : table)
        EXPECT_EQ(TransportClassForCommsType(QString::fromLatin1(type)), QString::fromLatin1(cls)) << type;
}

TEST(TransportSelection, ResourceNameSetsTheCommsTypeAndAGpibNameGetsTheGpibTransport)
{
    // Unlike the comms type, a resource name is matched without regard to case.
    const std::tuple<const char*, const char*, const char*> table[] = {
        {"GPIB0::5::INSTR", "IEEE", "CIEEE"}, {"gpib0::3::instr", "IEEE", "CIEEE"},
        {"ASRL1::INSTR", "RS232", "CRS232"},  {"", "RS232", "CRS232"},
        {"MyGpIbDevice", "IEEE", "CIEEE"}};
    for (const auto& [name, type, cls] : table) {
        EXPECT_EQ(CommsTypeForResourceName(QString::fromLatin1(name)), QString::fromLatin1(type)) << name;
        EXPECT_EQ(TransportClassForResourceName(QString::fromLatin1(name)), QString::fromLatin1(cls)) << name;
    }
}

TEST(TransportSelection, PortNumberTakesAllDigitsOfTheField)
{
    // "ASRL12::INSTR" must give "12", not one digit. For GPIB the field after "::" counts, so
    // "GPIB0" alone gives nothing.
    const std::pair<const char*, const char*> table[] = {
        {"GPIB0::12::INSTR", "12"}, {"gpib0::3::instr", "3"}, {"GPIB0::30::INSTR", "30"}, {"GPIB0::5", "5"},
        {"ASRL1::INSTR", "1"},      {"ASRL8::INSTR", "8"},    {"ASRL12::INSTR", "12"},   {"ASRL10::INSTR", "10"},
        {"", ""},                   {"GPIB0", ""}};
    for (const auto& [name, port] : table)
        EXPECT_EQ(GetPortNumber(QString::fromLatin1(name)), QString::fromLatin1(port)) << name;
}
