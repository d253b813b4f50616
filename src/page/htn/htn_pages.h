#pragma once

#include "bloc/htn/bloc_htn.h"
#include "page/v3_family/v3_family_page.h"

// The test benches of the three source-system editions ("/home/htnBrask", "/home/htnObel",
// "/home/htnSarn"): the v3-family page with the edition's descriptor and layout, the gateway's
// identity panel in the editions' copy, the bulletin button and step 2's streamback and
// edition tiles. Each bloc comes from the BlocProvider the route wraps the page in.

// Brask: the maker's test shows at the page's show version.
class HtnBraskPage : public V3FamilyPage<BlocHtnBrask> {
public:
    explicit HtnBraskPage(QWidget* parent);
};

// Obel: the national audio and FM tests and their deletes, and the connection presets as
// radios in the title row.
class HtnObelPage : public V3FamilyPage<BlocHtnObel> {
public:
    explicit HtnObelPage(QWidget* parent);

    // The preset the radios show: 1 when the page opens, then the last one chosen.
    int selectedPreset() const { return m_preset; }

private:
    QWidget* presetRadios();

    int m_preset = 1;
};

// Sarn: the display-zone bulletins and the delete-all; the settings read once, the plain
// address line, the bulletin dialog that sends nothing.
class HtnSarnPage : public V3FamilyPage<BlocHtnSarn> {
public:
    explicit HtnSarnPage(QWidget* parent);
};
