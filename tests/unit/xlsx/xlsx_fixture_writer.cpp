// Writes the test workbooks with libxlsxwriter:
//   xlsx_fixture_writer devices <path> [inline]   the device sheet the reader tests compare
//   xlsx_fixture_writer bulk <path> <rows>        a "data" sheet of generated devices
// "inline" writes in constant-memory mode, where libxlsxwriter stores strings inline.
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

char* text(const char* s)
{
    return const_cast<char*>(s);
}

// A notes sheet first, then "data" with a header row, a rich-text id, numbers typed as numbers, a
// gap in the rows, a cell beyond column E and styled empty rows at the end.
void writeDevices(lxw_workbook* book)
{
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* border = workbook_add_format(book);
    format_set_border(border, LXW_BORDER_THIN);

    lxw_worksheet* notes = workbook_add_worksheet(book, "notes");
    worksheet_write_string(notes, 0, 2, "not a device", nullptr);

    lxw_worksheet* data = workbook_add_worksheet(book, "data");
    worksheet_write_string(data, 0, 0, "STT", nullptr);
    worksheet_write_string(data, 0, 1, "ID", nullptr);
    worksheet_write_string(data, 0, 2, "tarn id", nullptr);
    worksheet_write_number(data, 1, 0, 1, nullptr);
    worksheet_write_string(data, 1, 2, "TARN0001", nullptr);
    worksheet_write_number(data, 1, 3, 123456, nullptr);
    worksheet_write_number(data, 1, 4, 452040123456789.0, nullptr);
    worksheet_write_string(data, 1, 5, "ghi chú", nullptr);
    lxw_rich_string_tuple head = { .format = bold, .string = text("TARN") };
    lxw_rich_string_tuple tail = { .format = nullptr, .string = text("0002") };
    lxw_rich_string_tuple* rich[] = { &head, &tail, nullptr };
    worksheet_write_rich_string(data, 2, 2, rich, nullptr);
    worksheet_write_string(data, 2, 3, "000042", nullptr);
    worksheet_write_number(data, 2, 4, 452041000000001.0, nullptr);
    worksheet_write_string(data, 5, 2, "TARN0006", nullptr);
    worksheet_write_number(data, 5, 4, 0.5, nullptr);
    for (int row = 6; row < 9; ++row) {
        for (int column = 2; column < 5; ++column)
            worksheet_write_blank(data, row, column, border);
    }
}

// Ids and codes as text, IMSIs as numbers, as the device lists come.
void writeBulk(lxw_workbook* book, int rows)
{
    lxw_worksheet* data = workbook_add_worksheet(book, "data");
    worksheet_write_string(data, 0, 0, "STT", nullptr);
    worksheet_write_string(data, 0, 1, "ID", nullptr);
    worksheet_write_string(data, 0, 2, "tarn id", nullptr);
    worksheet_write_string(data, 0, 3, "vcode", nullptr);
    worksheet_write_string(data, 0, 4, "imsi", nullptr);
    for (int i = 1; i <= rows; ++i) {
        char id[32];
        char code[32];
        std::snprintf(id, sizeof id, "TARN%08d", i);
        std::snprintf(code, sizeof code, "%06d", (i * 7919) % 1000000);
        worksheet_write_number(data, i, 0, i, nullptr);
        worksheet_write_string(data, i, 1, "VIREL", nullptr);
        worksheet_write_string(data, i, 2, id, nullptr);
        worksheet_write_string(data, i, 3, code, nullptr);
        worksheet_write_number(data, i, 4, 452040000000000.0 + i, nullptr);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string mode = argv[1];
    const bool inlineStrings = argc > 3 && std::strcmp(argv[3], "inline") == 0;
    lxw_workbook_options options = {
        .constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE, .tmpdir = nullptr, .use_zip64 = LXW_FALSE
    };
    lxw_workbook* book = workbook_new_opt(argv[2], &options);
    if (!book)
        return 1;
    if (mode == "devices")
        writeDevices(book);
    else if (mode == "bulk" && argc > 3)
        writeBulk(book, std::atoi(argv[3]));
    else
        return 2;
    return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}
