#pragma once
// The averaged hourly climate file ("PVGIST_H.csv") held in memory for one analysis run and
// indexed once by calendar day and UTC hour. Lines are looked up as the file's first matching
// line: a later line for the same hour never wins. Read-only after construction, so worker
// threads may share it.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace mx::solar
{

// The irradiance columns of one climate line [W/m2].
struct IrradianceComponents
{
    double beam = 0, diffuse = 0, reflected = 0;
};

class ClimateTable
{
public:
    // lines[0] is the header; lines may end in CR.
    explicit ClimateTable(std::vector<std::string> lines);

    // Reads the file. nullopt, with error set, when it cannot be read.
    static std::optional<ClimateTable> load(const std::string& path, std::string& error);

    // At least one line (the header).
    bool usable() const { return !m_lines.empty(); }
    // The header names an "AvgTemperature" column: the temperature model applies.
    bool hasTemperature() const { return m_hasTemperature; }
    const std::vector<std::string>& lines() const { return m_lines; }

    // The first line whose month, day and hour match and whose first seven values read; minutes
    // are not compared. nullopt when there is none.
    std::optional<IrradianceComponents> irradiance(int month, int day, int hour) const;

    // The sixth field of the first line that begins with "MM-DD,HH:00" [deg C]; fallback when
    // there is no such line, it has no sixth field or the field is not a number.
    double temperature(int month, int day, int hour, double fallback) const;

private:
    static int slot(int month, int day, int hour);

    std::vector<std::string> m_lines;
    bool m_hasTemperature = false;
    std::vector<int> m_irradianceLine; // per slot: index into m_irradiance, -1 none
    std::vector<IrradianceComponents> m_irradiance;
    std::vector<double> m_temperature; // per slot; NaN: no line or no readable value
};

} // namespace mx::solar
