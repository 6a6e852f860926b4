#!/usr/bin/python3
"""Test server for Korvanda's tests; started by tests/support/ServidorPrueba.

Listens on 127.0.0.1 only, on the given port or a free one, and prints
"LISTO <port>" on its standard output once it accepts connections. It ends by
itself when its standard input closes (the test that started it is gone) or
after --vida seconds, whichever comes first.

Modes:
  http     canned answers per path (the file --respuestas, read again on every
           request, so a test may change them while the server runs)
  https    the same over TLS with --cert and --key
  colgado  reads each request, records it and never answers
  proxy    a forwarding HTTP proxy (absolute URLs and CONNECT) that checks
           Basic authentication against --usuario/--clave when they are given
           and forwards only to loopback addresses
  ftp      a small passive-mode FTP server over the folder --carpeta, login
           --usuario/--clave (USER PASS PWD CWD TYPE EPSV PASV SIZE RETR QUIT)

Every request (every command in ftp mode) is appended to the JSON array in
--registro before it is answered:
  {"metodo", "ruta" (path with query), "camino", "consulta" {name: value},
   "encabezados" {lower-case name: value}, "cuerpo_b64", "cuerpo" (bytes read
   as Latin-1), "partes" [{"nombre", "archivo", "tipo", "datos_b64", "texto"}],
   "autorizado" (proxy)}

Canned answers (--respuestas) map a key to an answer. Keys are tried in this
order: "METHOD /path?query", "/path?query", "METHOD /path", "/path", "*".
An answer: {"estado": 200, "cuerpo": "text sent as UTF-8" or "cuerpo_b64":
"...", "encabezados": {"Name": "value"}, "colgar": false}, or {"secuencia": [answer,
...]}: the n-th request of that key gets the n-th answer, the last one
repeating. Without a match the answer is 404. {"hostil": {"tipo": "sin_fin" |
"goteo" | "relleno", ...}} answers as a broken peer would (see envio_hostil).

{"numera": {"desde": 900001, "demora": 0, "colgar": false}} answers as customs
would a "WS_COURIER" message: every waybill (NumeroGuia) of the uploaded
document is registered with the next number from "desde" and answered "2472";
a message whose transaction (NroTransaccion) was registered before gets that
same answer again (the re-query), and one that carries no waybill and was
never registered gets a message-level "Transaccion inexistente". The answer
comes after "demora" seconds; with "colgar" the message is registered and no
answer ever comes (a program left waiting). What was registered goes to the
JSON file --numeradas: {transaction: {waybill: number}}.
"""

import argparse
import base64
import email.parser
import email.policy
import http.client
import http.server
import ipaddress
import json
import os
import select
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

args = None
_bloqueo = threading.Lock()
_peticiones = []
_nunca = threading.Event()


def registro(entrada):
    if not args.registro:
        return
    with _bloqueo:
        _peticiones.append(entrada)
        temporal = args.registro + ".tmp"
        with open(temporal, "w", encoding="utf-8") as f:
            json.dump(_peticiones, f, ensure_ascii=False)
        os.replace(temporal, args.registro)


def leo_respuestas():
    if not args.respuestas or not os.path.exists(args.respuestas):
        return {}
    try:
        with open(args.respuestas, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


_servidas = {}
_numeradas = {}
_proximo = [None]


def escapo(t):
    return t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def respuesta_dna(entradas):
    """entradas: (tipo, codigo, descripcion, [(clave, valor)] or None)"""
    t = '<?xml version="1.0" encoding="ISO-8859-1"?>\r\n<RespuestaDAE><Respuestas>'
    for tipo, codigo, descripcion, referencias in entradas:
        t += ("<Respuesta><Tipo>%s</Tipo><Codigo>%s</Codigo><Descripcion>%s</Descripcion><Ayuda></Ayuda>"
              % (tipo, codigo, escapo(descripcion)))
        if referencias is not None:
            t += "<Referencias>"
            for clave, valor in referencias:
                t += "<Referencia><Codigo>%s</Codigo><Valor>%s</Valor></Referencia>" % (clave, escapo(valor))
            t += "</Referencias>"
        t += "</Respuesta>"
    return (t + "</Respuestas></RespuestaDAE>\r\n").encode("latin-1")


def numero(documento):
    """What customs registers of an uploaded "WS_COURIER" document, and its answer."""
    import re
    texto = documento.decode("latin-1")
    m = re.search(r"<NroTransaccion>(.*?)</NroTransaccion>", texto, re.S)
    transaccion = m.group(1).strip() if m else ""
    guias = [g.strip() for g in re.findall(r"<NumeroGuia>(.*?)</NumeroGuia>", texto, re.S)]
    with _bloqueo:
        if transaccion not in _numeradas:
            if not guias:
                return respuesta_dna([("S", "0107", "Transaccion inexistente", None)])
            registradas = {}
            for g in guias:
                registradas[g] = _proximo[0]
                _proximo[0] += 1
            _numeradas[transaccion] = registradas
            if args.numeradas:
                temporal = args.numeradas + ".tmp"
                with open(temporal, "w", encoding="utf-8") as f:
                    json.dump(_numeradas, f, ensure_ascii=False)
                os.replace(temporal, args.numeradas)
        registradas = dict(_numeradas[transaccion])
    return respuesta_dna([("A", "2472", "Conocimiento registrado",
                           [("NUMEROGUIA", g), ("NUMEROGUIADNA", str(n)), ("PREFIJOERROR", "G")])
                          for g, n in registradas.items()])


def busco_respuesta(metodo, ruta):
    respuestas = leo_respuestas()
    camino = ruta.split("?", 1)[0]
    for clave in (metodo + " " + ruta, ruta, metodo + " " + camino, camino, "*"):
        if clave in respuestas:
            respuesta = respuestas[clave]
            secuencia = respuesta.get("secuencia")
            if secuencia:
                # the n-th request of the key gets the n-th answer; the last one repeats
                with _bloqueo:
                    n = _servidas.get(clave, 0)
                    _servidas[clave] = n + 1
                return secuencia[min(n, len(secuencia) - 1)]
            return respuesta
    return {"estado": 404, "cuerpo": "no encontrado"}


def partes_multipart(tipo, cuerpo):
    if not tipo.lower().startswith("multipart/"):
        return []
    mensaje = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + tipo.encode("latin-1") + b"\r\n\r\n" + cuerpo)
    partes = []
    for parte in mensaje.iter_parts():
        datos = parte.get_payload(decode=True) or b""
        partes.append({
            "nombre": parte.get_param("name", header="content-disposition") or "",
            "archivo": parte.get_filename() or "",
            "tipo": parte.get_content_type() if parte.get("content-type") else "",
            "datos_b64": base64.b64encode(datos).decode("ascii"),
            "texto": datos.decode("latin-1"),
        })
    return partes


def es_local(host):
    if host == "localhost":
        return True
    try:
        return ipaddress.ip_address(host).is_loopback
    except ValueError:
        return False


class Manejador(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "ServidorPrueba/1.0"

    def log_message(self, formato, *valores):
        pass

    def leo_cuerpo(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            cuerpo = b""
            while True:
                largo = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if largo == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return cuerpo
                cuerpo += self.rfile.read(largo)
                self.rfile.readline()
        largo = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(largo) if largo > 0 else b""

    def entrada(self, cuerpo):
        url = urllib.parse.urlsplit(self.path)
        return {
            "metodo": self.command,
            "ruta": self.path,
            "camino": url.path,
            "consulta": dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True)),
            "encabezados": {k.lower(): v for k, v in self.headers.items()},
            "cuerpo_b64": base64.b64encode(cuerpo).decode("ascii"),
            "cuerpo": cuerpo.decode("latin-1"),
            "partes": partes_multipart(self.headers.get("Content-Type", ""), cuerpo),
        }

    def envio(self, estado, cuerpo, encabezados=None):
        self.send_response(estado)
        for nombre, valor in (encabezados or {}).items():
            self.send_header(nombre, valor)
        self.send_header("Content-Length", str(len(cuerpo)))
        self.send_header("Connection", "close")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(cuerpo)
        self.close_connection = True

    def atiendo(self):
        if args.modo == "proxy":
            return self.atiendo_proxy()
        cuerpo = self.leo_cuerpo()
        registro(self.entrada(cuerpo))
        respuesta = {"colgar": True} if args.modo == "colgado" else busco_respuesta(self.command, self.path)
        if respuesta.get("colgar"):
            _nunca.wait()
            return
        if "hostil" in respuesta:
            return self.envio_hostil(respuesta["hostil"])
        if "numera" in respuesta:
            n = respuesta["numera"]
            with _bloqueo:
                if _proximo[0] is None:
                    _proximo[0] = int(n.get("desde", 900001))
            partes = partes_multipart(self.headers.get("Content-Type", ""), cuerpo)
            documento = base64.b64decode(partes[-1]["datos_b64"]) if partes else cuerpo
            datos = numero(documento)
            if n.get("colgar"):
                _nunca.wait()
                return
            # held for its delay, or until the path is numbered again without one
            fin = time.monotonic() + float(n.get("demora", 0))
            while time.monotonic() < fin and \
                    float(busco_respuesta(self.command, self.path).get("numera", {}).get("demora", 0)) > 0:
                time.sleep(0.02)
            return self.envio(200, datos, {"Content-Type": "text/xml; charset=ISO-8859-1"})
        if "cuerpo_b64" in respuesta:
            datos = base64.b64decode(respuesta["cuerpo_b64"])
        else:
            datos = respuesta.get("cuerpo", "").encode("utf-8")
        self.envio(int(respuesta.get("estado", 200)), datos, respuesta.get("encabezados"))

    def envio_hostil(self, h):
        """A broken or hostile peer: "sin_fin" sends a body that never ends,
        "goteo" a byte every h["intervalo"] seconds, "relleno" h["bytes"] bytes
        (announced in Content-Length unless h["sin_largo"]), "corte" the bytes
        h["datos_b64"] of an answer announced as h["largo"] bytes, then closes."""
        tipo = h.get("tipo")
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        if tipo == "goteo":
            self.send_header("Content-Length", "1000000")
        elif tipo == "corte":
            self.send_header("Content-Length", str(int(h["largo"])))
        elif tipo == "relleno" and not h.get("sin_largo"):
            self.send_header("Content-Length", str(int(h["bytes"])))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        bloque = b"x" * 65536
        try:
            if tipo == "sin_fin":
                while True:
                    self.wfile.write(bloque)
            elif tipo == "goteo":
                while True:
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(float(h.get("intervalo", 1)))
            elif tipo == "corte":
                self.wfile.write(base64.b64decode(h.get("datos_b64", "")))
                self.wfile.flush()
            elif tipo == "relleno":
                resto = int(h["bytes"])
                while resto > 0:
                    self.wfile.write(bloque[:min(resto, len(bloque))])
                    resto -= len(bloque)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass

    # ---- proxy
    def autorizado(self):
        if not args.usuario:
            return True
        esperado = "Basic " + base64.b64encode(
            (args.usuario + ":" + (args.clave or "")).encode("utf-8")).decode("ascii")
        return self.headers.get("Proxy-Authorization", "") == esperado

    def atiendo_proxy(self):
        cuerpo = b"" if self.command == "CONNECT" else self.leo_cuerpo()
        entrada = self.entrada(cuerpo)
        entrada["autorizado"] = self.autorizado()
        registro(entrada)
        if not entrada["autorizado"]:
            self.envio(407, b"autenticacion requerida", {"Proxy-Authenticate": 'Basic realm="prueba"'})
            return
        if self.command == "CONNECT":
            return self.tunel()
        url = urllib.parse.urlsplit(self.path)
        if url.scheme != "http" or not es_local(url.hostname or ""):
            self.envio(403, b"solo direcciones locales")
            return
        encabezados = {k: v for k, v in self.headers.items()
                       if k.lower() not in ("proxy-authorization", "proxy-connection", "connection",
                                            "keep-alive", "transfer-encoding")}
        destino = http.client.HTTPConnection(url.hostname, url.port or 80, timeout=30)
        try:
            camino = url.path + ("?" + url.query if url.query else "")
            destino.request(self.command, camino or "/", body=cuerpo or None, headers=encabezados)
            r = destino.getresponse()
            datos = r.read()
            otros = {k: v for k, v in r.getheaders()
                     if k.lower() not in ("transfer-encoding", "connection", "content-length")}
            self.envio(r.status, datos, otros)
        except OSError as e:
            self.envio(502, str(e).encode("utf-8"))
        finally:
            destino.close()

    def tunel(self):
        host, _, puerto = self.path.rpartition(":")
        host = host.strip("[]")
        if not es_local(host):
            self.envio(403, b"solo direcciones locales")
            return
        try:
            destino = socket.create_connection((host, int(puerto)), timeout=30)
        except (OSError, ValueError) as e:
            self.envio(502, str(e).encode("utf-8"))
            return
        self.send_response(200, "Connection established")
        self.end_headers()
        self.wfile.flush()
        self.close_connection = True
        origen = self.connection
        try:
            while True:
                listos, _, _ = select.select([origen, destino], [], [], 60)
                if not listos:
                    break
                for s in listos:
                    datos = s.recv(65536)
                    if not datos:
                        return
                    (destino if s is origen else origen).sendall(datos)
        except OSError:
            pass
        finally:
            destino.close()

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = do_PATCH = do_OPTIONS = do_CONNECT = atiendo


class Servidor(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # refused handshakes and clients that go away are part of the tests
        pass


# ------------------------------------------------------------------ FTP

class ManejadorFtp(socketserver.StreamRequestHandler):
    def respondo(self, texto):
        self.wfile.write((texto + "\r\n").encode("utf-8"))
        self.wfile.flush()

    def real(self, camino):
        virtual = os.path.normpath(os.path.join(self.actual, camino)).replace("\\", "/")
        if not virtual.startswith("/"):
            virtual = "/" + virtual
        raiz = os.path.realpath(args.carpeta)
        fisico = os.path.realpath(os.path.join(raiz, virtual.lstrip("/")))
        if fisico != raiz and not fisico.startswith(raiz + os.sep):
            return virtual, None
        return virtual, fisico

    def handle(self):
        self.actual = "/"
        usuario = None
        dentro = False
        pasivo = None
        self.respondo("220 Servidor FTP de prueba")
        try:
            while True:
                linea = self.rfile.readline()
                if not linea:
                    break
                linea = linea.decode("utf-8", "replace").rstrip("\r\n")
                orden, _, argumento = linea.partition(" ")
                orden = orden.upper()
                registro({"metodo": orden, "ruta": argumento if orden != "PASS" else "***"})
                if orden == "USER":
                    usuario = argumento
                    self.respondo("331 Clave requerida")
                elif orden == "PASS":
                    dentro = usuario == args.usuario and argumento == (args.clave or "")
                    self.respondo("230 Adentro" if dentro else "530 Usuario o clave incorrectos")
                elif orden == "QUIT":
                    self.respondo("221 Adios")
                    break
                elif not dentro:
                    self.respondo("530 No ingreso")
                elif orden == "SYST":
                    self.respondo("215 UNIX Type: L8")
                elif orden == "PWD":
                    self.respondo('257 "%s"' % self.actual)
                elif orden == "CWD":
                    virtual, fisico = self.real(argumento)
                    if fisico and os.path.isdir(fisico):
                        self.actual = virtual
                        self.respondo("250 Carpeta cambiada")
                    else:
                        self.respondo("550 No existe la carpeta")
                elif orden == "TYPE":
                    self.respondo("200 Tipo fijado")
                elif orden in ("EPSV", "PASV"):
                    if pasivo:
                        pasivo.close()
                    pasivo = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                    pasivo.bind(("127.0.0.1", 0))
                    pasivo.listen(1)
                    pasivo.settimeout(30)
                    p = pasivo.getsockname()[1]
                    if orden == "EPSV":
                        self.respondo("229 Modo pasivo extendido (|||%d|)" % p)
                    else:
                        self.respondo("227 Modo pasivo (127,0,0,1,%d,%d)" % (p // 256, p % 256))
                elif orden == "SIZE":
                    _, fisico = self.real(argumento)
                    if fisico and os.path.isfile(fisico):
                        self.respondo("213 %d" % os.path.getsize(fisico))
                    else:
                        self.respondo("550 No existe el archivo")
                elif orden == "RETR":
                    _, fisico = self.real(argumento)
                    if not fisico or not os.path.isfile(fisico):
                        self.respondo("550 No existe el archivo")
                    elif not pasivo:
                        self.respondo("425 Use PASV primero")
                    else:
                        self.respondo("150 Enviando")
                        datos, _ = pasivo.accept()
                        with open(fisico, "rb") as f:
                            datos.sendall(f.read())
                        datos.close()
                        pasivo.close()
                        pasivo = None
                        self.respondo("226 Transferencia completa")
                else:
                    self.respondo("502 No implementado")
        except OSError:
            pass
        finally:
            if pasivo:
                pasivo.close()


class ServidorFtp(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


# ------------------------------------------------------------------ main

def vigilo_entrada():
    try:
        while sys.stdin.buffer.read(4096):
            pass
    except (OSError, ValueError):
        pass
    os._exit(0)


def vigilo_vida():
    time.sleep(args.vida)
    os._exit(0)


def main():
    global args
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--modo", choices=["http", "https", "colgado", "proxy", "ftp"], default="http")
    p.add_argument("--puerto", type=int, default=0)
    p.add_argument("--respuestas")
    p.add_argument("--registro")
    p.add_argument("--numeradas")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--usuario")
    p.add_argument("--clave")
    p.add_argument("--carpeta", default=".")
    p.add_argument("--vida", type=float, default=900)
    p.add_argument("--sin-entrada", action="store_true", help="do not end when standard input closes")
    args = p.parse_args()

    if args.modo == "ftp":
        servidor = ServidorFtp(("127.0.0.1", args.puerto), ManejadorFtp)
    else:
        servidor = Servidor(("127.0.0.1", args.puerto), Manejador)
        if args.modo == "https":
            contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            contexto.load_cert_chain(args.cert, args.key)
            servidor.socket = contexto.wrap_socket(servidor.socket, server_side=True,
                                                   do_handshake_on_connect=False)
    if not args.sin_entrada:
        threading.Thread(target=vigilo_entrada, daemon=True).start()
    threading.Thread(target=vigilo_vida, daemon=True).start()
    print("LISTO %d" % servidor.server_address[1], flush=True)
    servidor.serve_forever(poll_interval=0.2)


if __name__ == "__main__":
    main()
