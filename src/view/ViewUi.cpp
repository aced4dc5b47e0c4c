/*
 * Keeps one joined pointer, not owned; joining again replaces it.
 */
#include "view/ViewUi.h"

namespace mx::view
{

namespace
{
ViewUi* g_joined = nullptr;
} // namespace

void joinViewUi(ViewUi* ui)
{
    g_joined = ui;
}

ViewUi* viewUi()
{
    return g_joined;
}

} // namespace mx::view
