/*
 * Splits the writing of one HTML page into free functions that take the caller's string and share
 * no other state. The order of the caller's calls therefore decides the order of the page's parts,
 * with the header first and the footer last.
 */
#pragma once
// The sections of the HTML user manual, each appended to the page text.

#include <string>

namespace mx::solar
{

void WriteHtmlHeader(std::string& out, const std::string& title);
void WriteHtmlStyles(std::string& out);
void WriteManualBodyStart(std::string& out, const std::string& companyName, const std::string& tagLine);
void WriteIntroSection(std::string& out, const std::string& productName);
void WriteFeaturesSection(std::string& out);
void WriteImageSection(std::string& out, const std::string& base64_3DModel, bool has3DModel);
void WriteBenefitsTable(std::string& out);
// Each picture is a pair, its base64 text and a flag for whether there is one. All six pairs have
// the same types, so two swapped pairs still compile.
void WriteUserGuideContent(std::string& out, const std::string& base64_Panels, bool hasPanels,
                           const std::string& base64_PanelsTools, bool hasPanelsTools,
                           const std::string& base64_Icons, bool hasIcons, const std::string& base64_Menu,
                           bool hasMenu, const std::string& base64_Graph, bool hasGraph,
                           const std::string& base64_Referenceplane, bool hasReferenceplane);
void WriteCallToActionSection(std::string& out, const std::string& supportEmail, const std::string& webSite);
void WriteHtmlFooter(std::string& out);
void WriteReferencePlaneSection(std::string& out, const std::string& base64_Referenceplane,
                                bool hasReferenceplane);

} // namespace mx::solar
