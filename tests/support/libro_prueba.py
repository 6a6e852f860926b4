# Writes a workbook for the tests: argv[1] a JSON list of rows (each a map of
# column letters to values; {"fecha": "yyyy-mm-dd"} is a date cell), argv[2]
# the file, argv[3] "xlsx" (openpyxl) or "xls" (xlwt). Row 1 holds headings.
import datetime
import json
import sys

filas = json.load(open(sys.argv[1], encoding="utf-8"))
destino, formato = sys.argv[2], sys.argv[3]


def columna(letras):
    n = 0
    for c in letras:
        n = n * 26 + ord(c) - 64
    return n


def valor(v):
    if isinstance(v, dict):
        return datetime.datetime.strptime(v["fecha"], "%Y-%m-%d")
    return v


if formato == "xls":
    import xlwt
    libro = xlwt.Workbook(encoding="utf-8")
    hoja = libro.add_sheet("Hoja1")
    formato_fecha = xlwt.easyxf(num_format_str="dd/mm/yyyy")
    hoja.write(0, 0, "Guia")
    for i, fila in enumerate(filas):
        for letras, v in fila.items():
            if isinstance(v, dict):
                hoja.write(i + 1, columna(letras) - 1, valor(v), formato_fecha)
            else:
                hoja.write(i + 1, columna(letras) - 1, v)
    libro.save(destino)
else:
    import openpyxl
    libro = openpyxl.Workbook()
    hoja = libro.active
    hoja.cell(row=1, column=1, value="Guia")
    for i, fila in enumerate(filas):
        for letras, v in fila.items():
            celda = hoja.cell(row=i + 2, column=columna(letras), value=valor(v))
            if isinstance(v, dict):
                celda.number_format = "dd/mm/yyyy"
    libro.save(destino)
